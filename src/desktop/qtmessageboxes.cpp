#include "desktop/qtmessageboxes.h"

#include "desktop/fonts.h"
#include "desktop/placement.h"

#include <QMessageBox>
#include <QShowEvent>

namespace {
// A box on the launcher's monitor, centred there, rather than on the pointer's at the time,
// and with the keyboard, so Enter answers it at once.
class PlacedBox final : public QMessageBox
{
public:
    PlacedBox(Placement &placement, Icon icon, const QString &title, const QString &text,
              StandardButtons buttons)
        : QMessageBox(icon, title, text, buttons), m_placement(placement)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // sizes the box, and places it where Qt would
        if (event->spontaneous()) // back from the taskbar, say
            return;
        m_placement.centre(this);
        m_placement.takeKeyboard(this);
    }

private:
    Placement &m_placement;
};
} // namespace

#ifdef ORVALET_BOX_ICONS
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>

#include <cstring>

namespace {
// A picture written by tools/helpers/boxicons.cpp: width, height, device pixel ratio in thousandths,
// then premultiplied ARGB pixels.
QPixmap rawPicture(const QString &name, int ratio)
{
    QFile file(QStringLiteral(":/box/%1@%2x.argb").arg(name).arg(ratio));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    quint32 header[3] = {};
    if (bytes.size() < qsizetype(sizeof header))
        return {};
    std::memcpy(header, bytes.constData(), sizeof header);
    if (qsizetype(sizeof header) + qsizetype(header[0]) * header[1] * 4 != bytes.size())
        return {};
    // A copy: an image over the file's bytes would not outlive them.
    QImage image = QImage(reinterpret_cast<const uchar *>(bytes.constData()) + sizeof header,
                          int(header[0]), int(header[1]), QImage::Format_ARGB32_Premultiplied)
                       .copy();
    image.setDevicePixelRatio(header[2] / 1000.0);
    return QPixmap::fromImage(std::move(image));
}

// The picture drawn for the box's screen: the ratio-2 one on any high-density screen.
QPixmap picture(const QString &name, const QWidget &on)
{
    return rawPicture(name, on.devicePixelRatio() > 1 ? 2 : 1);
}

// The application's style, but for the OK button's picture, which comes from the raw pixels.
class RawPictureStyle final : public QProxyStyle
{
public:
    RawPictureStyle() : QProxyStyle(QApplication::style()->name()) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (which != SP_DialogOkButton)
            return QProxyStyle::standardIcon(which, option, widget);
        QIcon icon(rawPicture(QStringLiteral("ok"), 1));
        icon.addPixmap(rawPicture(QStringLiteral("ok"), 2));
        return icon;
    }
};
} // namespace
#endif

void QtMessageBoxes::show(Icon icon, const QString &title, const QString &text)
{
#ifdef ORVALET_BOX_ICONS
    // Qt's own box pictures, as raw pixels made in the build: the standard icon and OK button
    // would first look through the icon theme and load every image plugin before the box can
    // show. The button keeps the desktop's own text for it.
    RawPictureStyle buttonStyle;
    PlacedBox box(m_placement, QMessageBox::NoIcon, title, QString(), QMessageBox::NoButton);
    // The text is a plain label's, not a selectable document: a box lays its text out several
    // times before it can map, and a document's layout is the slower one (the same pixels).
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    box.setText(text);
    box.setIconPixmap(picture(icon == Icon::Critical ? QStringLiteral("critical")
                                                     : QStringLiteral("information"), box));
    box.findChild<QDialogButtonBox *>()->setStyle(&buttonStyle);
    box.setStandardButtons(QMessageBox::Ok);
#else
    PlacedBox box(m_placement, icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                  title, text, QMessageBox::Ok);
#endif
    box.setObjectName(QStringLiteral("messageBox"));
    // A path or a system message may hold a character the launcher's face lacks.
    box.setFont(Fonts::covering(box.font(), text));
    box.exec();
}
