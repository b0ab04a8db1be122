/*
 * Scans raw bytes for line ends by offset; passing each Next as the following start walks a whole
 * text.
 */
#include "settings/line_end.h"

TLineSpan LineAt(QByteArrayView bytes, qsizetype start)
{
    // Plain pointers: a history of ten thousand lines goes through here.
    const char *const begin = bytes.data(), *const stop = begin + bytes.size();
    const char *end = begin + start;
    while (end != stop && *end != '\n' && *end != '\r')
        ++end;
    const char *next = end;
    // The bound is checked before next[1] is read, so in "a\r" the final CR counts alone: End 1,
    // Next 2.
    if (next != stop)
        next += (*next == '\r' && next + 1 != stop && next[1] == '\n') ? 2 : 1;
    return {end - begin, next - begin};
}

QByteArrayView FirstLineEnd(QByteArrayView bytes)
{
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan line = LineAt(bytes, start);
        // The two are equal only when the bytes ran out before a line end.
        if (line.Next > line.End)
            return bytes.sliced(line.End, line.Next - line.End);
        start = line.Next;
    }
    return "\n";
}
