#include "desktop/keyboardkeeper.h"

#include <QTimer>

KeyboardKeeper::KeyboardKeeper(Desk &desk, Later later, QObject *parent)
    : QObject(parent), m_desk(desk), m_later(std::move(later))
{
    if (!m_later) {
        // Coarse: on Windows a precise timer is a multimedia one, whose DLLs and thread would be
        // set up before the first window shows.
        m_later = [](std::chrono::milliseconds delay, QObject *context, std::function<void()> then) {
            QTimer::singleShot(delay, Qt::CoarseTimer, context, std::move(then));
        };
    }
}

void KeyboardKeeper::shown(QObject *window)
{
    m_shown.removeAll(window);
    m_shown.removeAll(nullptr);
    m_shown.append(window);
    // Once it is on the desktop: a request for a window not yet shown is lost on Windows.
    m_later(std::chrono::milliseconds(0), window, [this, window] {
        if (m_desk.isShowing(window))
            m_desk.activate(window);
    });
    m_later(secondRequest, window, [this, window] {
        if (m_desk.isShowing(window) && !m_desk.launcherHasKeyboard() && !m_desk.anotherProgramHasKeyboard())
            m_desk.activate(window);
    });
}

void KeyboardKeeper::hidden()
{
    // Once the window has gone: without a window manager the X server would leave the
    // keyboard on the desktop's root.
    m_later(std::chrono::milliseconds(0), this, [this] { passOn(); });
}

void KeyboardKeeper::passOn()
{
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (*it && m_desk.isShowing(*it)) {
            m_desk.activate(*it);
            return;
        }
    }
}
