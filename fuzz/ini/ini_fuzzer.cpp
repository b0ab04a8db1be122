// Feeds arbitrary bytes to the INI parser and the integer reader and checks
// what must hold for any input: parsing keeps every byte, a write is read
// back, a write changes only its own lines, and integers survive a round trip.
#include "settings/cp1252.h"
#include "settings/ini_document.h"
#include "settings/ini_integer.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckIntegers(QByteArrayView bytes)
{
    const QString text = Cp1252ToString(bytes.first(std::min<qsizetype>(bytes.size(), 40)));
    const std::int32_t read = ParseIniInteger(text, 12345);

    std::int32_t x = read;
    if (bytes.size() >= 4)
        std::memcpy(&x, bytes.data(), 4);
    for (const std::int32_t v : {read, x}) {
        Check(ParseIniInteger(QString::number(v), ~v) == v, "decimal round trip");
        const QString hex = QString::number(static_cast<std::uint32_t>(v), 16);
        Check(ParseIniInteger(u'$' + hex, ~v) == v, "$ hex round trip");
        Check(ParseIniInteger(QStringLiteral("0X") + hex.toUpper(), ~v) == v, "0x hex round trip");
    }
}

QByteArray Trimmed(QByteArray v)
{
    v.replace('\r', ' ').replace('\n', ' ');
    qsizetype b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t'))
        --e;
    return v.sliced(b, e - b);
}

struct TLine {
    QByteArray Content, End;
    friend bool operator==(const TLine &, const TLine &) = default;
};

// CR LF, LF and a lone CR each end a line.
QList<TLine> Lines(const QByteArray &bytes)
{
    QList<TLine> lines;
    TLine line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line.Content += c;
            continue;
        }
        line.End = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? "\r\n" : QByteArray(1, c);
        i += line.End.size() - 1;
        lines.append(std::exchange(line, TLine{}));
    }
    if (!line.Content.isEmpty())
        lines.append(line);
    return lines;
}

// Apart from one changed line, a write only adds up to four lines; a changed
// line keeps its end, and a new line takes the end of the file's first line.
void CheckOnlyOwnLinesChanged(const QByteArray &before, const QByteArray &after)
{
    const QList<TLine> a = Lines(before), b = Lines(after);
    QByteArray fileEnd = "\n";
    for (const TLine &l : a) {
        if (!l.End.isEmpty()) {
            fileEnd = l.End;
            break;
        }
    }
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    Check(a.size() - prefix - suffix <= 1, "at most one old line changed");
    Check(b.size() - prefix - suffix <= 4, "at most four new lines");
    if (a.size() - prefix - suffix == 1 && b.size() - prefix - suffix == 1) {
        Check(a[prefix].End == b[prefix].End, "a changed line keeps its end");
        return;
    }
    for (qsizetype i = prefix; i < b.size() - suffix; ++i) {
        // The old last line may have gained an end when lines were added after it.
        const bool oldLast = i < a.size() && a[i].Content == b[i].Content && a[i].End.isEmpty();
        Check(oldLast || b[i].End == fileEnd, "a new line takes the file's end");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckIntegers(bytes);

    const TIniDocument doc = TIniDocument::Parse(bytes);
    const QByteArray original = doc.ToBytes();
    Check(original == bytes, "parse keeps every byte");

    static const QString sections[] = {"Position", "Font", "Options"};
    static const QString keys[] = {"Left", "Name", "Speed", "KeyCount", ""};
    for (const QString &s : sections)
        for (const QString &k : keys)
            if (const auto v = doc.Value(s, k))
                ParseIniInteger(Cp1252ToString(*v), 0);

    // Write a value taken from the input itself.
    const QByteArray value = bytes.first(std::min<qsizetype>(bytes.size(), 16)).toByteArray();
    const auto otherBefore = doc.Value(QStringLiteral("Font"), QStringLiteral("Name"));
    TIniDocument changed = doc;
    changed.SetValue(QStringLiteral("Options"), QStringLiteral("Speed"), value);
    const QByteArray written = changed.ToBytes();

    const auto direct = changed.Value(QStringLiteral("Options"), QStringLiteral("Speed"));
    Check(direct && *direct == Trimmed(value), "a write is read back");
    const auto reparsed =
        TIniDocument::Parse(written).Value(QStringLiteral("options"), QStringLiteral("SPEED"));
    Check(reparsed && *reparsed == *direct, "a write survives the file");
    Check(changed.Value(QStringLiteral("Font"), QStringLiteral("Name")) == otherBefore,
          "other entries keep their values");
    CheckOnlyOwnLinesChanged(original, written);
    return 0;
}
