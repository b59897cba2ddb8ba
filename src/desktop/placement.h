#pragma once
// Where the launcher's windows and boxes go: all on the monitor the player started it from,
// centred there, and each one the player must answer gets the keyboard as it shows. One for
// the run, made at the start and handed to whatever shows a window.
#include "desktop/keyboardkeeper.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QScreen;
class QWidget;
class QWindow;

class Placement final : public QObject, private KeyboardKeeper::Desk
{
public:
    Placement();
    ~Placement() override;

    // The monitor under the pointer when first asked, at the start (as Qt's own dialogs choose
    // one), or the primary where the pointer is on none; the same for the rest of the run
    // unless that monitor goes away.
    QScreen *startScreen();

    // Puts the top-level `window` on that monitor, centred in its free area at its present size.
    void centre(QWidget *window);

    // Asks the desktop to give `window`, being shown, the keyboard, within its focus rules: the
    // window manager's (_NET_ACTIVE_WINDOW) where there is one, else the X server's focus; on
    // Windows the foreground, which the system grants while the launcher is in front. When it
    // goes, the keyboard goes back to the latest shown of those still there.
    void takeKeyboard(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isShowing(QObject *window) const override;
    void activate(QObject *window) override;
    bool launcherHasKeyboard() const override;
    bool anotherProgramHasKeyboard() const override; // asked of the system, in its half
    // The system's half: anything a window needs before it first shows to get the keyboard.
    void prepare(QWidget *window);
    // The system's half: anything more, once asked, for the window to get the keyboard.
    void keyboardAsked(QWidget *window);

    QPointer<QScreen> m_startScreen;
    KeyboardKeeper m_keyboard;
    std::unique_ptr<QWindow> m_owner; // the tool windows' owner, on Windows
};
