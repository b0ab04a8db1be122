/*
 * Splits an INI file into lines, looks up and changes entries among them, and joins the lines into
 * bytes again. Parse keeps each line's content apart from its end, so ToBytes returns the input
 * unchanged until a value is set. Value and SetValue both rely on the positions Find returns;
 * SetValue then edits the entry's line or adds lines through Insert, which keeps neighbouring line
 * ends from merging.
 */
#include "settings/ini_document.h"

#include "settings/cp1252.h"
#include "settings/line_end.h"

#include <QString>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

qsizetype SkipBlanks(QByteArrayView v, qsizetype from)
{
    while (from < v.size() && IsBlank(v[from]))
        ++from;
    return from;
}

// The result is a view into the caller's bytes, valid only as long as they are; a line of blanks
// gives an empty one.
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
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Decoded before folding, so accented letters match without regard to case too.
        if (QChar(Cp1252ToChar(stored[i])).toCaseFolded() != wanted[i].toCaseFolded())
            return false;
    }
    return true;
}

// A header "[Name]"; the name runs to the first ']' or the end of the line.
std::optional<QByteArrayView> HeaderName(QByteArrayView content)
{
    const qsizetype start = SkipBlanks(content, 0);
    if (start >= content.size() || content[start] != '[')
        return std::nullopt;
    QByteArrayView rest = content.sliced(start + 1);
    const qsizetype close = rest.indexOf(']');
    // "[ Game ] x" and "[Game" both give "Game".
    return TrimBlanks(close < 0 ? rest : rest.first(close));
}

// Position of the '=' of an entry line, or -1 for comments and other lines.
qsizetype EntryEquals(QByteArrayView content)
{
    const qsizetype start = SkipBlanks(content, 0);
    if (start < content.size() && content[start] == ';')
        return -1;
    // The first '=' divides the line: "a=b=c" has the key "a" and the value "b=c". A ';' further
    // along does not make a comment.
    return content.indexOf('=');
}

} // namespace

TIniDocument TIniDocument::Parse(QByteArrayView bytes)
{
    TIniDocument doc;
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan line = LineAt(bytes, start);
        doc.FLines.append({bytes.sliced(start, line.End - start).toByteArray(),
                           bytes.sliced(line.End, line.Next - line.End).toByteArray()});
        start = line.Next;
    }
    doc.FNewLineEnd = FirstLineEnd(bytes).toByteArray();
    return doc;
}

QByteArray TIniDocument::ToBytes() const
{
    QByteArray out;
    for (const TLine &line : FLines)
        out += line.Content + line.End;
    return out;
}

// Header stays -1 when the section is missing, Entry when the key is. The search stops at the
// entry, so LastNonBlank is the section's true last line only when Entry is -1.
TIniDocument::TLocation TIniDocument::Find(QStringView section, QStringView key) const
{
    TLocation at;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QByteArrayView content = FLines[i].Content;
        if (const auto name = HeaderName(content)) {
            // The next header ends the section, even one of the same name: a repeated section is
            // not searched.
            if (at.Header >= 0)
                break;
            // Starting LastNonBlank at the header puts the first entry of an empty section
            // directly below it.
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
    const QByteArrayView content = FLines[at.Entry].Content;
    // An entry with nothing after its '=' gives an empty value, not nullopt.
    return TrimBlanks(content.sliced(EntryEquals(content) + 1)).toByteArray();
}

void TIniDocument::Insert(qsizetype index, QByteArray content)
{
    // A line added after a last line without an end gives that line one.
    if (index == FLines.size() && !FLines.isEmpty() && FLines.last().End.isEmpty())
        FLines.last().End = FNewLineEnd;
    // A lone CR before an empty LF line would read back as one CR LF: where
    // a new line would make that pair, it ends in the other way that keeps it apart.
    TLine line{std::move(content), FNewLineEnd};
    if (index > 0 && FLines[index - 1].End == "\r" && line.Content.isEmpty() && line.End == "\n")
        line.End = "\r";
    // Tested second because the step above may just have chosen "\r". With "\r\n" here the bytes
    // run "\r\n\n", which still reads as two line ends.
    if (line.End == "\r" && index < FLines.size() && FLines[index].Content.isEmpty()
        && FLines[index].End == "\n")
        line.End = "\r\n";
    FLines.insert(index, std::move(line));
}

void TIniDocument::SetValue(QStringView section, QStringView key, QByteArrayView value)
{
    QByteArray clean = value.toByteArray();
    clean.replace('\r', ' ').replace('\n', ' ');

    const TLocation at = Find(section, key);
    if (at.Entry >= 0) {
        QByteArray &content = FLines[at.Entry].Content;
        // The blanks after '=' stay: in "Speed = 12" the '=' is at 6 and the value starts at 8, so
        // writing 7 gives "Speed = 7". Blanks behind the old value go with it.
        const qsizetype valueStart = SkipBlanks(content, EntryEquals(content) + 1);
        content = content.first(valueStart) + clean;
        return;
    }

    const QByteArray entry = StringToCp1252(key) + '=' + clean;
    if (at.Header >= 0) {
        // Placed before the blank lines that close the section, so they still separate it from the
        // next.
        Insert(at.LastNonBlank + 1, entry);
        return;
    }
    // One blank line sets the new section off, unless the file is empty or already ends in one.
    // The size is read afresh for each Insert, as each makes the list longer.
    if (!FLines.isEmpty() && !TrimBlanks(FLines.last().Content).isEmpty())
        Insert(FLines.size(), QByteArray());
    Insert(FLines.size(), '[' + StringToCp1252(section) + ']');
    Insert(FLines.size(), entry);
}
