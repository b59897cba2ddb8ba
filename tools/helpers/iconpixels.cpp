// Writes an icon's pixels as the launcher loads them: 32x32 premultiplied ARGB, one 32-bit
// word a pixel in the machine's byte order, rows top to bottom. Usage: iconpixels IMAGE OUT
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: iconpixels IMAGE OUT\n", stderr);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != QSize(32, 32)) {
        std::fprintf(stderr, "iconpixels: %s is no 32x32 image\n", argv[1]);
        return 1;
    }
    QByteArray pixels;
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(pixels) != pixels.size() || !out.flush()) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
