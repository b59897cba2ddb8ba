#pragma once
// The one door through which the launch, the stored choice and the windows reach the system:
// the application's facts, its message boxes and program starts (interfaces main() hands in,
// which tests stand in for), and the one way the launcher ends.
#include "platform/appinfo.h"
#include "platform/messageboxes.h"
#include "platform/programs.h"

#include <functional>
#include <optional>

class PlatformError;
class QObject;

class Platform
{
public:
    // Closes every window and stops the event loop with `status`.
    using Exit = std::function<void(int status)>;

    Platform(AppInfo info, MessageBoxes &messages, Programs &programs, Exit exit);

    const AppInfo &info() const { return m_info; }

    // Throws LauncherEnded when the launcher ended while the box was up.
    void message(MessageBoxes::Icon icon, const QString &title, const QString &text);
    // The same, with `reason` as a line under the text where there is one.
    void message(MessageBoxes::Icon icon, const QString &title, const QString &text, const QString &reason);
    // Starts application directory + `tail`, each of its names in whatever letter case the
    // folder holds it (as on Windows, whose file systems ignore case); then calls `running`
    // once it runs, or `failed` with a line for the player on why it did not (empty where
    // there is nothing to add) and whose fault it is.
    // Either may come before start() returns, or later from the event loop; neither comes
    // once the launcher has ended or `context` is gone. Each runs under guard().
    // `settingUp`, where given, comes first when Wine sets its prefix up before the start.
    void start(const QString &tail, QObject *context, std::function<void()> running,
               std::function<void(const QString &reason, Programs::Fault fault)> failed,
               std::function<void()> settingUp = {});
    // Brings up what the start of application directory + `tail` will wait for (Programs::warmUp),
    // found as start() finds it; `settingUp` and `setUpOver` as there, each under guard(), none
    // once the launcher has ended or `context` is gone.
    void warmUp(const QString &tail, QObject *context, std::function<void()> settingUp,
                std::function<void()> setUpOver);
    // Why application directory + `tail`, found as start() finds it, cannot be started, as
    // `failed` would say it; nothing where a start may succeed. Starts nothing.
    std::optional<QString> checkStart(const QString &tail, Programs::Fault *fault = nullptr) const;
    // Every window goes at once and the event loop stops (`exit`); the caller returns right after.
    void end(int status);
    bool hasEnded() const { return m_ended; }
    // "Yes" was pressed: from here on the launch runs to its end, and nothing from outside (a
    // signal, a closed terminal) ends the launcher before it.
    void beginLaunch() { m_launching = true; }
    bool isLaunching() const { return m_launching; }

    // Runs a handler; a failure it does not trap itself, of whatever kind, ends in the default
    // error report.
    void guard(const std::function<void()> &handler);
    void reportError(const PlatformError &error);

private:
    QString found(const QString &tail) const;

    AppInfo m_info;
    MessageBoxes &m_messages;
    Programs &m_programs;
    Exit m_exit;
    bool m_ended = false;
    bool m_launching = false;
};
