#pragma once
// A launcher in a temporary game folder, with message boxes and program starts recorded.
#include "desktop/messageboxes.h"
#include "desktop/placement.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "gui/launcher.h"
#include "gui/windownames.h"
#include "platform/programs.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class LaunchPrompt;
class QWidget;

struct ShownMessage
{
    MessageBoxes::Icon icon;
    QString title;
    QString text;
};

class RecordingMessageBoxes final : public MessageBoxes
{
public:
    void show(Icon icon, const QString &title, const QString &text) override;
    QStringList texts() const;

    QList<ShownMessage> shown;
    // Runs while the box is "up", to look at the windows at that moment.
    std::function<void(const ShownMessage &)> whileShown;
};

class RecordingPrograms final : public Programs
{
public:
    void start(const QString &path, Running running, Failed failed, SettingUp settingUp = {}) override;
    std::optional<QString> check(const QString &path) const override;
    // Reports the starts held back by `waiting`, in order.
    void finishStarts();

    QStringList started;
    mutable QStringList checked; // paths checked before a start, in order
    QSet<QString> failing; // paths whose start fails
    QString failureReason; // the line a failing start gives for the player
    Fault failureFault = Fault::Program; // whose fault a failing start says it is
    bool setsUp = false; // the next start first has Wine set its prefix up, as a first start may
    // A failing start's fault shows in the check before it too, as a missing file's does; not
    // one that only the start meets (a file gone since, a program that dies in Wine).
    bool failsCheck = true;
    bool failsAfterRunning = false; // a failing start first reports running, as one through Wine may
    // Starts report only at finishStarts(), as starts through Wine report from the event loop.
    bool waiting = false;

private:
    QList<std::function<void()>> m_reports;
};

class TestLauncher
{
public:
    TestLauncher();
    ~TestLauncher();

    QString directory() const { return m_dir.path(); }
    QString settingsPath() const;
    // Where the launcher starts minimizer 1 (95/98/Me) or 2 (2000/NT/XP), and the game.
    QString minimizer(int n) const;
    QString game() const;
    void writeSettings(const QByteArray &bytes);
    // Where the launcher keeps the choice for this game folder when the folder refuses the
    // player: under the player's configuration folder, one of this launcher's own
    // (XDG_CONFIG_HOME, set while it lives), by the folder's path with its links resolved.
    QString playersPlace() const { return m_config.dir.path(); }
    QString playersCopy() const;
    std::optional<QByteArray> settingsBytes() const;

    // Runs the start-up as the real program does.
    void start();
    LaunchPrompt *prompt();
    // The window if it is loaded and not closing, without creating it.
    template<class W>
    W *loaded(const WindowKey<W> &key)
    {
        return platform.windows().isLoaded(key) ? platform.windows().window(key) : nullptr;
    }

    struct OwnConfig
    {
        OwnConfig();
        ~OwnConfig();
        QTemporaryDir dir;
        std::optional<QByteArray> before;
    } m_config;
    QTemporaryDir m_dir;
    Placement placement;
    RecordingMessageBoxes messages;
    RecordingPrograms programs;
    std::optional<int> exitStatus;
    Platform platform;
    Launcher launcher;
};

// The names of the visible top-level windows, joined by ", "; empty when none is visible.
QString visibleWindows();
