/*
 * Parses a 32-bit integer from a settings value, giving the caller's default for anything
 * malformed or out of range. Leading blanks and one sign are accepted, then either '$' with hex
 * digits or plain decimal digits. Every remaining character must be a digit, so trailing blanks
 * also give the default.
 */
#include "settings/ini_integer.h"

#include <QString>

#include <limits>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t ParseIniInteger(QStringView text, std::int32_t defaultValue)
{
    // "0x" counts as "$" only at the very start, before blanks are skipped.
    QString owned;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        owned = u'$' + text.mid(2).toString();
        // The view now refers to owned, which therefore has to live as long as the parsing.
        text = owned;
    }

    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }

    if (i < text.size() && text[i] == u'$') {
        ++i;
        const qsizetype digits = text.size() - i;
        // Eight digits fill the 32 bits, so the shifts below lose nothing.
        if (digits < 1 || digits > 8)
            return defaultValue;
        std::uint32_t pattern = 0;
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0)
                return defaultValue;
            pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
        }
        // Unsigned negation wraps: "-$1" becomes FFFFFFFF, which is -1, just as "$FFFFFFFF" is.
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    if (i == text.size())
        return defaultValue;
    // Accumulate as a negative number so that INT32_MIN fits.
    constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return defaultValue;
        value = value * 10 - (u - '0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the
        // text.
        if (value < Min)
            return defaultValue;
    }
    if (!negative) {
        value = -value;
        // 2147483648 passes the check above as a negative number but has no positive counterpart
        // in 32 bits.
        if (value > std::numeric_limits<std::int32_t>::max())
            return defaultValue;
    }
    return static_cast<std::int32_t>(value);
}
