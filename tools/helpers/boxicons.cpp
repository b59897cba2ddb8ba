// Writes the message boxes' icons as raw pixels, exactly as Qt's own style draws them when no
// icon theme has them: the information and critical icons at the box's icon size and the OK
// button's icon, each at device pixel ratios 1 and 2. Usage: boxicons OUT_DIR
// One file a ratio, "<name>@<ratio>x.argb": width, height and the pixmap's own device pixel ratio
// in thousandths (three 32-bit words), then premultiplied ARGB, one 32-bit word a pixel, all in
// the machine's byte order, rows top to bottom.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include <cstdio>

namespace {
bool write(const QString &folder, const char *name, const QIcon &icon, int side)
{
    for (const qreal ratio : {1.0, 2.0}) {
        // As the box asks for it: the picture may come out smaller than asked, never larger.
        const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            std::fprintf(stderr, "boxicons: Qt's style has no %s icon\n", name);
            return false;
        }
        const quint32 header[] = {quint32(image.width()), quint32(image.height()),
                                  quint32(qRound(pixmap.devicePixelRatio() * 1000))};
        QByteArray bytes(reinterpret_cast<const char *>(header), sizeof header);
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
        QFile out(QStringLiteral("%1/%2@%3x.argb").arg(folder, QLatin1String(name)).arg(int(ratio)));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            std::fprintf(stderr, "boxicons: cannot write %s\n", qPrintable(out.fileName()));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QIcon::setThemeSearchPaths({}); // Qt's own pictures, never a theme's
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: boxicons OUT_DIR\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QStyle *style = QApplication::style();
    const int boxSide = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const int buttonSide = style->pixelMetric(QStyle::PM_ButtonIconSize);
    const bool ok = write(folder, "information", style->standardIcon(QStyle::SP_MessageBoxInformation), boxSide)
        && write(folder, "critical", style->standardIcon(QStyle::SP_MessageBoxCritical), boxSide)
        && write(folder, "ok", style->standardIcon(QStyle::SP_DialogOkButton), buttonSide);
    return ok ? 0 : 1;
}
