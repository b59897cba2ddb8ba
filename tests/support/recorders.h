#pragma once
// The core's services as tests stand in for them: message boxes and program starts recorded,
// and a platform over them in a temporary game folder.
#include "platform/messageboxes.h"
#include "platform/platform.h"
#include "platform/programs.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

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
    std::optional<QString> check(const QString &path, Fault *fault = nullptr) const override;
    void warmUp(const QString &path, SettingUp settingUp, std::function<void()> setUpOver) override;
    // Reports the starts held back by `waiting`, in order.
    void finishStarts();
    // Ends the set-up a warm-up began (warmUpSetsUp).
    void finishSetUp();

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
    QStringList warmedUp; // paths a warm-up was asked for, in order
    bool warmUpSetsUp = false; // a warm-up has Wine set its prefix up, until finishSetUp()
    std::function<void()> whileWarmingUp; // runs as a warm-up is asked for

private:
    QList<std::function<void()>> m_reports;
    std::function<void()> m_setUpOver;
};

// Where a launch in `folder` starts minimizer 1 (95/98/Me) or 2 (2000/NT/XP), and the game.
namespace GameFolder {
QString minimizer(const QString &folder, int n);
QString game(const QString &folder);
} // namespace GameFolder

// A platform in an empty temporary game folder over the recorders, for the core's tests.
struct RecordedPlatform
{
    RecordedPlatform();

    QString directory() const { return m_dir.path(); }
    QString minimizer(int n) const { return GameFolder::minimizer(m_dir.path(), n); }
    QString game() const { return GameFolder::game(m_dir.path()); }

    QTemporaryDir m_dir;
    RecordingMessageBoxes messages;
    RecordingPrograms programs;
    std::optional<int> exitStatus;
    Platform platform;
};
