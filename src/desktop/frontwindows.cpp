#include "desktop/frontwindows.h"

#include <QApplication>
#include <QWidget>

namespace FrontWindows {

void comeForward()
{
    QWidget *front = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (bool dialogs : {false, true}) {
        for (QWidget *window : windows) {
            if (window->isVisible() && bool(window->parentWidget()) == dialogs) {
                window->raise();
                front = window;
            }
        }
    }
    if (QWidget *box = QApplication::activeModalWidget())
        front = box;
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

} // namespace FrontWindows
