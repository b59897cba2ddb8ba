#include "desktop/placement.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Placement {

namespace {
constexpr int keyboardRetryMs = 300;

void activate(QWidget *window)
{
    // Straight to the platform: Qt's own view of which window is active lags the desktop's
    // by an event, just when one window goes and another should take over.
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
}

// Hands the keyboard back when a window or box goes: to the latest shown of those still
// there. Without a window manager the X server would leave it on the desktop's root.
class KeyboardKeeper final : public QObject
{
public:
    using QObject::QObject;

    static KeyboardKeeper &instance()
    {
        static QPointer<KeyboardKeeper> keeper;
        if (!keeper)
            keeper = new KeyboardKeeper(QCoreApplication::instance());
        return *keeper;
    }

    void shown(QWidget *window)
    {
        m_shown.removeAll(window);
        m_shown.removeAll(nullptr);
        m_shown.append(window);
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            QTimer::singleShot(0, this, [this] { passOn(); });
        return false;
    }

private:
    void passOn()
    {
        for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
            if (*it && (*it)->isVisible()) {
                activate(*it);
                return;
            }
        }
    }

    QList<QPointer<QWidget>> m_shown;
};
} // namespace

QScreen *startScreen()
{
    static QPointer<QScreen> chosen;
    if (!chosen) {
        chosen = QGuiApplication::screenAt(QCursor::pos());
        if (!chosen)
            chosen = QGuiApplication::primaryScreen();
    }
    return chosen;
}

void centre(QWidget *window)
{
    QScreen *screen = startScreen();
    if (!screen)
        return;
    // Before the window first shows, Qt would otherwise keep the screen of its default
    // geometry, the top-left monitor.
    window->setScreen(screen);
    window->move(screen->availableGeometry().center() - window->rect().center());
}

void takeKeyboard(QWidget *window)
{
    KeyboardKeeper::instance().shown(window);
    // Once it is on the desktop: a request for a window not yet shown is lost on Windows.
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible())
            activate(window);
    });
    // Wine hears only later that the window before it has gone, and then gives the keyboard
    // to the desktop: asked once more where no window of the launcher has it by then. A coarse
    // timer: on Windows a precise one is a multimedia timer, whose DLLs and thread would be
    // set up before the first window shows.
    QTimer::singleShot(keyboardRetryMs, Qt::CoarseTimer, window, [window] {
        if (window->isVisible() && !QGuiApplication::focusWindow())
            activate(window);
    });
}

} // namespace Placement
