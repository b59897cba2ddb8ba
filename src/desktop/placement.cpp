#include "desktop/placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

Placement::Placement() : m_keyboard(*this) {}

Placement::~Placement() = default;

QScreen *Placement::startScreen()
{
    if (!m_startScreen) {
        m_startScreen = QGuiApplication::screenAt(QCursor::pos());
        if (!m_startScreen)
            m_startScreen = QGuiApplication::primaryScreen();
    }
    return m_startScreen;
}

void Placement::centre(QWidget *window)
{
    QScreen *screen = startScreen();
    if (!screen)
        return;
    // Before the window first shows, Qt would otherwise keep the screen of its default
    // geometry, the top-left monitor.
    window->setScreen(screen);
    window->move(screen->availableGeometry().center() - window->rect().center());
}

void Placement::takeKeyboard(QWidget *window)
{
    prepare(window);
    window->removeEventFilter(this);
    window->installEventFilter(this);
    m_keyboard.shown(window);
}

bool Placement::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous())
        m_keyboard.hidden();
    return false;
}

bool Placement::isShowing(QObject *window) const
{
    return static_cast<QWidget *>(window)->isVisible();
}

void Placement::activate(QObject *window)
{
    // Straight to the platform: Qt's own view of which window is active lags the desktop's
    // by an event, just when one window goes and another should take over.
    if (QWindow *handle = static_cast<QWidget *>(window)->windowHandle()) {
        handle->requestActivate();
        keyboardAsked(static_cast<QWidget *>(window));
    }
}

bool Placement::launcherHasKeyboard() const
{
    return QGuiApplication::focusWindow() != nullptr;
}
