#include "desktop/placement.h"

#include "desktop/xfocus.h"

#include <QWidget>
#include <QWindow>

#include <windows.h>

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
        // A tool window too: placing a plain one, Qt probes the graphics card (Direct3D,
        // OpenGL) for a screen to put it on, before the first window shows.
        m_owner->setFlags(Qt::Tool);
        m_owner->create(); // never shown
    }
    handle->setTransientParent(m_owner.get());
}

void Placement::keyboardAsked(QWidget *window)
{
    // Only for the window the system has just put in front: the X focus follows Windows' own.
    auto own = reinterpret_cast<HWND>(window->winId());
    if (GetForegroundWindow() == own)
        XFocus::giveWhereNoWindowManager(own);
}

bool Placement::anotherProgramHasKeyboard() const
{
    // Where the keyboard is nowhere, the system (and Wine) names the desktop's window.
    HWND front = GetForegroundWindow();
    if (!front || front == GetDesktopWindow() || front == GetShellWindow())
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    return process != GetCurrentProcessId();
}
