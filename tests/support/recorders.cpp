#include "support/recorders.h"

#include <utility>

void RecordingMessageBoxes::show(Icon icon, const QString &title, const QString &text)
{
    shown << ShownMessage{icon, title, text};
    if (whileShown)
        whileShown(shown.last());
}

QStringList RecordingMessageBoxes::texts() const
{
    QStringList result;
    for (const ShownMessage &m : shown)
        result << m.text;
    return result;
}

void RecordingPrograms::start(const QString &path, Running running, Failed failed, SettingUp settingUp)
{
    if (std::exchange(setsUp, false) && settingUp)
        settingUp();
    std::function<void()> report;
    if (failing.contains(path)) {
        report = [running, failed, reason = failureReason, fault = failureFault, after = failsAfterRunning] {
            if (after)
                running();
            failed(reason, fault);
        };
    } else {
        started << path;
        report = running;
    }
    if (waiting)
        m_reports << report;
    else
        report();
}

std::optional<QString> RecordingPrograms::check(const QString &path, Fault *fault) const
{
    checked << path;
    if (failsCheck && failing.contains(path)) {
        if (fault)
            *fault = failureFault;
        return failureReason;
    }
    return std::nullopt;
}

void RecordingPrograms::warmUp(const QString &path, SettingUp settingUp, std::function<void()> setUpOver)
{
    warmedUp << path;
    if (whileWarmingUp)
        whileWarmingUp();
    if (warmUpSetsUp) {
        m_setUpOver = std::move(setUpOver);
        if (settingUp)
            settingUp();
    }
}

void RecordingPrograms::finishSetUp()
{
    if (const std::function<void()> over = std::exchange(m_setUpOver, {}))
        over();
}

void RecordingPrograms::finishStarts()
{
    const QList<std::function<void()>> reports = std::exchange(m_reports, {});
    for (const auto &report : reports)
        report();
}

RecordedPlatform::RecordedPlatform()
    : platform(AppInfo::forDirectory(m_dir.path()), messages, programs, [this](int status) { exitStatus = status; })
{
}

QString GameFolder::minimizer(const QString &folder, int n)
{
    return folder + QStringLiteral("/Orvalet/DATA_%1.zlk").arg(n);
}

QString GameFolder::game(const QString &folder)
{
    return folder + QStringLiteral("/VEVEDA.exe");
}
