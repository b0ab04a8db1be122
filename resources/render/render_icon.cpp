// Renders an SVG picture at the build to the pixels the program shows,
// premultiplied ARGB in 32-bit words of this machine's byte order, row by
// row: the program then uses them where they are compiled in, instead of
// parsing and rasterising the SVG (or decoding a PNG) at every start.
//   render_icon SVG OUTPUT WIDTH HEIGHT
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fputs("usage: render_icon SVG OUTPUT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int width = QByteArray(argv[3]).toInt();
    const int height = QByteArray(argv[4]).toInt();
    // Through the SVG image plugin the program itself depends on.
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
    reader.setScaledSize(QSize(width, height));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "render_icon: cannot render %s at %s x %s: %s\n", argv[1], argv[3], argv[4],
                     qPrintable(reader.errorString()));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int y = 0; written && y < image.height(); ++y)
        written = out.write(reinterpret_cast<const char *>(image.constScanLine(y)), qint64(image.width()) * 4)
                  == qint64(image.width()) * 4;
    if (!written || !out.flush()) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
