/*
 * Shows a modal box and returns once it closes; its nested event loop keeps timers running
 * meanwhile.
 */
#include "platform/messageboxes.h"

#include <QMessageBox>

void QtMessageBoxes::show(Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                    title, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}
