#include "desktop/placement.h"

#include <QWidget>
#include <QWindow>

void Placement::prepare(QWidget *window)
{
    // A tool window of its own, owned by no other, is one Wine shows as a normal window kept
    // off the taskbar, which a window manager does not give the keyboard as it appears; Wine
    // has no other way to ask for it. Owned, it is a dialog, which gets it. On Windows an
    // owned window stays off the taskbar as a tool window does, and looks the same.
    QWindow *handle = window->windowHandle();
    if (window->windowType() != Qt::Tool || !handle || handle->transientParent())
        return;
    if (!m_owner) {
        m_owner = std::make_unique<QWindow>();
        // Not a plain window: for the first of those the toolkit asks Direct3D which graphics
        // card drives which screen, which under Wine sets up OpenGL, 100 ms and more before the
        // prompt.
        m_owner->setFlags(Qt::Tool);
        m_owner->create(); // never shown
    }
    handle->setTransientParent(m_owner.get());
}
