#pragma once
// When the launcher asks the desktop for the keyboard: for each window as it shows, once it is
// on the desktop and once more a little later where by then neither a window of the launcher
// nor another program's has it; and, when one goes, for the latest shown of those still there.
// Windows are plain objects here, and the desktop and the clock are given, so the rule runs
// without either.
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class KeyboardKeeper final : public QObject
{
public:
    // What the keeper asks of the desktop.
    class Desk
    {
    public:
        virtual ~Desk() = default;
        virtual bool isShowing(QObject *window) const = 0;
        virtual void activate(QObject *window) = 0;
        // Whether one of the launcher's windows has the keyboard.
        virtual bool launcherHasKeyboard() const = 0;
        // Whether a window of another program has it: the player went there meanwhile. Not
        // the desktop's own, nor a window of the launcher's that its toolkit no longer counts.
        virtual bool anotherProgramHasKeyboard() const = 0;
    };
    // Runs `then` after `delay` unless `context` has gone by then (QTimer::singleShot's rule).
    using Later = std::function<void(std::chrono::milliseconds delay, QObject *context,
                                     std::function<void()> then)>;

    // Wine hears only later that the window before has gone, and then gives the keyboard to
    // the desktop: the second request comes after this.
    static constexpr std::chrono::milliseconds secondRequest{300};

    explicit KeyboardKeeper(Desk &desk, Later later = {}, QObject *parent = nullptr);

    void shown(QObject *window);
    // Some window has gone from the desktop.
    void hidden();

private:
    void passOn();

    Desk &m_desk;
    Later m_later;
    QList<QPointer<QObject>> m_shown;
};
