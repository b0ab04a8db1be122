// Feeds arbitrary bytes to the INI parser and the integer reader and checks
// what must hold for any input: parsing keeps every byte, a write is read
// back, a write changes only its own lines, and integers survive a round trip.
// The same bytes as a settings file on a RAM disk then go through a whole
// load, save, load cycle of all seventeen entries.
#include "settings/cp1252.h"
#include "settings/ini_document.h"
#include "settings/ini_file.h"
#include "settings/ini_integer.h"
#include "settings/settings_file.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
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
        // ... unless it would merge with a lone CR next to it into one CR LF.
        const bool afterLoneCr = i > 0 && b[i - 1].End == "\r" && b[i].Content.isEmpty() && b[i].End == "\r";
        const bool beforeEmptyLf = i + 1 < b.size() && b[i + 1].Content.isEmpty() && b[i + 1].End == "\n"
                                   && fileEnd == "\r" && b[i].End == "\r\n";
        Check(oldLast || afterLoneCr || beforeEmptyLf || b[i].End == fileEnd, "a new line takes the file's end");
    }
}

const QByteArray &ScratchFile()
{
    static char dir[] = "/dev/shm/cantorel-fuzz.XXXXXX";
    static const QByteArray path = [] {
        Check(::mkdtemp(dir) != nullptr, "a scratch folder");
        std::atexit([] {
            ::unlink((QByteArray(dir) + "/cantorel.ini").constData());
            ::rmdir(dir);
        });
        return QByteArray(dir) + "/cantorel.ini";
    }();
    return path;
}

void Store(const QByteArray &path, QByteArrayView bytes)
{
    FILE *f = std::fopen(path.constData(), "wb");
    Check(f && std::fwrite(bytes.data(), 1, size_t(bytes.size()), f) == size_t(bytes.size()), "scratch write");
    std::fclose(f);
}

QByteArray Load(const QByteArray &path)
{
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    FILE *f = std::fopen(path.constData(), "rb");
    Check(f != nullptr, "scratch read");
    bytes.truncate(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), f)));
    std::fclose(f);
    return bytes;
}

TStoredSettings Initial()
{
    TStoredSettings s;
    s.Left = 10, s.Top = 20, s.Width = 640, s.Height = 480;
    s.FontName = QStringLiteral("Arial");
    s.FontSize = 10;
    s.FontColor = -2147483640;
    return s;
}

// Saving what was loaded and loading it again gives the same settings, and
// a second save writes the same bytes.
void CheckFixedPoint(const QByteArray &path, const TStoredSettings &values, const char *what)
{
    Check(SaveSettingsFile(path, values, nullptr), what);
    const QByteArray first = Load(path);
    TStoredSettings again = Initial();
    again.FontName = QStringLiteral("Other");
    LoadSettingsFile(path, again);
    Check(again == values, what);
    Check(SaveSettingsFile(path, again, nullptr), what);
    Check(Load(path) == first, what);
}

std::int32_t Int32At(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (qsizetype i = 0; i < 4; ++i)
        v = v << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    return static_cast<std::int32_t>(v);
}

// Text from the input with no line breaks: those never survive as such.
QString TextFrom(QByteArrayView bytes, qsizetype length)
{
    QByteArray raw = bytes.first(std::min(length, bytes.size())).toByteArray();
    raw.replace('\r', 'r').replace('\n', 'n');
    return Cp1252ToString(raw);
}

void CheckSettingsCycle(QByteArrayView bytes)
{
    const QByteArray &path = ScratchFile();
    Store(path, bytes);
    TStoredSettings loaded = Initial();
    LoadSettingsFile(path, loaded);
    CheckFixedPoint(path, loaded, "loaded settings survive a save");

    // Settings made from the input, saved over the input's file.
    Store(path, bytes);
    TStoredSettings made;
    made.Left = Int32At(bytes, 0), made.Top = Int32At(bytes, 4);
    made.Width = Int32At(bytes, 8), made.Height = Int32At(bytes, 12);
    made.FontSize = Int32At(bytes, 16), made.FontColor = Int32At(bytes, 20);
    const std::int32_t bits = Int32At(bytes, 24);
    made.FontBold = bits & 1, made.FontItalic = bits & 2, made.Toolbar = bits & 4, made.Hints = bits & 8;
    made.Game = {std::uint8_t(MinKeyCount + (bits >> 4 & 0xFF) % 8), bool(bits & 16), bool(bits & 32),
                 bool(bits & 64), std::uint8_t(MinSpeed + (bits >> 12 & 0xFF) % MaxSpeed)};
    made.Language = (bits >> 20) & 1;
    made.FontName = TextFrom(bytes.sliced(std::min<qsizetype>(bytes.size(), 28)), MaxFontNameLength);
    if (made.FontName.isEmpty())
        made.FontName = QStringLiteral(" \"quoted\" ");
    CheckFixedPoint(path, made, "made settings survive a save");

    // A string at the length limit, blanks and quotes and all, comes back whole.
    QString value = TextFrom(bytes, TIniFile::MaxValueLength);
    value = value.leftJustified(TIniFile::MaxValueLength, u' ');
    {
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("Mine"), QStringLiteral("Value"), value);
        Check(ini.UpdateFile(), "a long value is written");
    }
    Check(TIniFile(path).ReadString(QStringLiteral("Mine"), QStringLiteral("Value"), {}) == value,
          "a value of 1023 characters comes back whole");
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

    CheckSettingsCycle(bytes);
    return 0;
}
