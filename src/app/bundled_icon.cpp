#include "app/bundled_icon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

QIcon BundledIcon(const char *name, std::initializer_list<QSize> sizes)
{
    // The pictures are compiled into this static library; registered once,
    // by their only reader, whoever asks first (the program or a test's window).
    static const bool registered = [] {
        Q_INIT_RESOURCE(cantorel);
        return true;
    }();
    (void)registered;
    QIcon icon;
    for (const QSize &size : sizes) {
        // Stored uncompressed: the pixels are read where they are compiled in.
        const QResource pixels(QStringLiteral(":/icons/%1-%2x%3.argb")
                                   .arg(QString::fromLatin1(name))
                                   .arg(size.width())
                                   .arg(size.height()));
        if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression
            || pixels.size() != qint64(size.width()) * size.height() * 4)
            continue;
        const QImage image(pixels.data(), size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
