#include "settings/line_end.h"

TLineSpan LineAt(QByteArrayView bytes, qsizetype start)
{
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    qsizetype next = end;
    if (next < bytes.size())
        next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    return {end, next};
}

QByteArrayView FirstLineEnd(QByteArrayView bytes)
{
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan line = LineAt(bytes, start);
        if (line.Next > line.End)
            return bytes.sliced(line.End, line.Next - line.End);
        start = line.Next;
    }
    return "\n";
}
