#include "settings/native_path.h"

#include <unistd.h>

QByteArray ExecutablePath()
{
    // readlink says nothing about a cut name but filling the buffer, so grow
    // it until the name fits with room to spare.
    for (qsizetype size = 1024; size <= 1024 * 1024; size *= 4) {
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), size_t(size));
        if (n < 0)
            return {};
        if (n < size) {
            buffer.truncate(n);
            return buffer;
        }
    }
    return {};
}

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0.
qsizetype Utf8Length(QByteArrayView s, qsizetype i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    qsizetype length = 0;
    char32_t code = 0;
    if (b < 0x20 || b == 0x7F)
        return 0; // a control character would break the line it is shown in
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // A terminal may take U+009B for the escape that starts a command.
    const bool c1Control = code <= 0x9F;
    return overlong || surrogate || c1Control || code > 0x10FFFF ? 0 : length;
}

} // namespace

QString ShownValue(QByteArrayView bytes, qsizetype maxCharacters)
{
    QString text;
    qsizetype shown = 0; // characters, one beyond U+FFFF counting once
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = Utf8Length(bytes, i);
        const qsizetype taken = length == 0 ? 1 : length;
        const qsizetype width = length == 0 ? 4 : 1;
        // Room for the "…" unless this is the end.
        const bool last = i + taken == bytes.size();
        if (maxCharacters >= 0 && shown + width > maxCharacters - (last ? 0 : 1)) {
            text += u'\u2026';
            break;
        }
        if (length == 0) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            text += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
        } else {
            text += QString::fromUtf8(bytes.sliced(i, length));
        }
        shown += width;
        i += taken;
    }
    return text;
}
