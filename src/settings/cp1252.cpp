/*
 * Converts between Windows-1252 bytes and UTF-16 one unit at a time. Both directions share one
 * table for bytes 80 to 9F: decoding indexes it, encoding searches it. No character appears twice
 * in it, so each decoded byte encodes back to itself.
 */
#include "settings/cp1252.h"

#include <array>

namespace {

// Bytes 80..9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

char EncodeOne(char16_t c)
{
    // U+0080 to U+009F must go to the table: U+0081 is its entry 1 and gives byte 81, while U+0080
    // is not in it and gives '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

char16_t Cp1252ToChar(char byte)
{
    // Where char is signed, byte 80 is negative and would fail the range test below.
    const auto b = static_cast<unsigned char>(byte);
    return (b >= 0x80 && b < 0xA0) ? HighControls[b - 0x80] : char16_t(b);
}

QString Cp1252ToString(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(Cp1252ToChar(bytes[i]));
    return text;
}

QByteArray StringToCp1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character outside the code page, one '?'
        bytes.append(EncodeOne(c.unicode()));
    }
    return bytes;
}
