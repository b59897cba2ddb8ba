#pragma once
// The launch that "Yes" begins: the minimizer at once, the game 2 s after the minimizer runs,
// and the end of the launcher 2 s after the game runs. Both programs are checked before
// either starts; a start that fails after that ends the launch after one message.
#include "platform/programs.h"

#include <QObject>
#include <QString>

class Platform;
class StepTimer;

class LaunchSequence final : public QObject
{
    Q_OBJECT

public:
    // Minimizer → game, and game → end of the launcher.
    static constexpr int stepDelayMs = 2000;

    LaunchSequence(Platform &platform, QObject *parent);

    // Prints `loadingLine` and starts the minimizer at `minimizer` (a path under the launcher's
    // folder). Once begun, a launch runs to its end and a second begin() does nothing.
    void begin(const QString &minimizer, const QString &loadingLine);
    bool hasBegun() const { return m_begun; }
    // Brings up, while the player reads the prompt, what the game's start will wait for (through
    // Wine, its session in the prefix; a new prefix's set-up, whose line shows while it runs).
    // Nothing once a launch has begun; a launch begun meanwhile waits for that set-up.
    void warmUp();

signals:
    // A status line to show, under the ones before it.
    void printed(const QString &line);
    // The status lines shown so far are over.
    void cleared();
    // Wine sets its prefix up before the start, showing a box of its own at the middle of the
    // primary monitor the while; the line saying so comes with it.
    void wineSettingUp();
    // The launch is over; the launcher ends with `status`.
    void finished(int status);

private:
    void gameStep();
    void endStep();
    void fail(const QString &reason, Programs::Fault fault = Programs::Fault::Program);
    void settingUp();

    Platform &m_platform;
    StepTimer *m_gameTimer;
    StepTimer *m_endTimer;
    bool m_begun = false;
    bool m_setUpShown = false; // the set-up's line is shown, before any launch
};
