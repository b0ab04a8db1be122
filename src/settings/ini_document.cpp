#include "settings/ini_document.h"

#include "settings/cp1252.h"

#include <QString>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView Content(const QByteArray &line)
{
    QByteArrayView v(line);
    return v.endsWith('\r') ? v.chopped(1) : v;
}

qsizetype SkipBlanks(QByteArrayView v, qsizetype from)
{
    while (from < v.size() && IsBlank(v[from]))
        ++from;
    return from;
}

QByteArrayView TrimBlanks(QByteArrayView v)
{
    const qsizetype begin = SkipBlanks(v, 0);
    qsizetype end = v.size();
    while (end > begin && IsBlank(v[end - 1]))
        --end;
    return v.sliced(begin, end - begin);
}

bool SameName(QByteArrayView stored, QStringView wanted)
{
    // One byte is one character, and case folding keeps the length.
    if (stored.size() != wanted.size())
        return false;
    return QString::compare(Cp1252ToString(stored), wanted, Qt::CaseInsensitive) == 0;
}

// A header "[Name]"; the name runs to the first ']' or the end of the line.
std::optional<QByteArrayView> HeaderName(QByteArrayView content)
{
    const qsizetype start = SkipBlanks(content, 0);
    if (start >= content.size() || content[start] != '[')
        return std::nullopt;
    QByteArrayView rest = content.sliced(start + 1);
    const qsizetype close = rest.indexOf(']');
    return TrimBlanks(close < 0 ? rest : rest.first(close));
}

// Position of the '=' of an entry line, or -1 for comments and other lines.
qsizetype EntryEquals(QByteArrayView content)
{
    const qsizetype start = SkipBlanks(content, 0);
    if (start < content.size() && content[start] == ';')
        return -1;
    return content.indexOf('=');
}

} // namespace

TIniDocument TIniDocument::Parse(QByteArrayView bytes)
{
    TIniDocument doc;
    if (bytes.isEmpty())
        return doc;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            doc.FLines.append(bytes.sliced(start).toByteArray());
            break;
        }
        doc.FLines.append(bytes.sliced(start, nl - start).toByteArray());
        start = nl + 1;
        if (start == bytes.size()) {
            doc.FFinalNewline = true;
            break;
        }
    }
    // The file's own line end is the one of its first line break.
    const qsizetype firstNl = bytes.indexOf('\n');
    doc.FCrLf = firstNl > 0 && bytes[firstNl - 1] == '\r';
    return doc;
}

QByteArray TIniDocument::ToBytes() const
{
    QByteArray out = FLines.join('\n');
    if (FFinalNewline)
        out.append('\n');
    return out;
}

TIniDocument::TLocation TIniDocument::Find(QStringView section, QStringView key) const
{
    TLocation at;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QByteArrayView content = Content(FLines[i]);
        if (const auto name = HeaderName(content)) {
            if (at.Header >= 0)
                break;
            if (SameName(*name, section))
                at.Header = at.LastNonBlank = i;
            continue;
        }
        if (at.Header < 0)
            continue;
        if (!TrimBlanks(content).isEmpty())
            at.LastNonBlank = i;
        const qsizetype eq = EntryEquals(content);
        if (eq >= 0 && SameName(TrimBlanks(content.first(eq)), key)) {
            at.Entry = i;
            break;
        }
    }
    return at;
}

std::optional<QByteArray> TIniDocument::Value(QStringView section, QStringView key) const
{
    const TLocation at = Find(section, key);
    if (at.Entry < 0)
        return std::nullopt;
    const QByteArrayView content = Content(FLines[at.Entry]);
    return TrimBlanks(content.sliced(EntryEquals(content) + 1)).toByteArray();
}

QByteArray TIniDocument::NewLine(QByteArray content) const
{
    if (FCrLf)
        content.append('\r');
    return content;
}

void TIniDocument::Insert(qsizetype index, QByteArray content)
{
    if (index == FLines.size())
        FFinalNewline = true;
    FLines.insert(index, NewLine(std::move(content)));
}

void TIniDocument::SetValue(QStringView section, QStringView key, QByteArrayView value)
{
    QByteArray clean = value.toByteArray();
    clean.replace('\r', ' ').replace('\n', ' ');

    const TLocation at = Find(section, key);
    if (at.Entry >= 0) {
        QByteArray &line = FLines[at.Entry];
        const QByteArrayView content = Content(line);
        const qsizetype valueStart = SkipBlanks(content, EntryEquals(content) + 1);
        const bool cr = line.endsWith('\r');
        line = content.first(valueStart).toByteArray() + clean;
        if (cr)
            line.append('\r');
        return;
    }

    const QByteArray entry = StringToCp1252(key) + '=' + clean;
    if (at.Header >= 0) {
        Insert(at.LastNonBlank + 1, entry);
        return;
    }
    if (!FLines.isEmpty() && !TrimBlanks(Content(FLines.last())).isEmpty())
        Insert(FLines.size(), QByteArray());
    Insert(FLines.size(), '[' + StringToCp1252(section) + ']');
    Insert(FLines.size(), entry);
}
