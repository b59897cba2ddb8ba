#pragma once
// The programs' starts behind the facade, so tests can record them.
#include <QString>

#include <functional>
#include <optional>

class Programs
{
public:
    using Running = std::function<void()>;
    // Whose fault a failed start is: the program's (a missing file, one that is no program, one
    // the system or the Wine found cannot run), or Wine's own, which ran and did not start it.
    enum class Fault { Program, Wine };
    // `reason` is one line for the player on why the program did not start (a missing file is
    // named), or empty where "A file could not be found…" says it all (one that is no program).
    using Failed = std::function<void(const QString &reason, Fault fault)>;
    // Wine sets its prefix up before the start, which may take minutes; the start's report follows.
    using SettingUp = std::function<void()>;

    virtual ~Programs() = default;
    // Starts the program at `path` with no arguments and never waits for it to end. One of
    // the two reports follows: at once, before start() returns, for a program the system
    // starts itself, or later from the event loop where a starter such as Wine must finish
    // first. The GUI thread never blocks meanwhile.
    // `settingUp`, where given, is told when a first start has Wine set its prefix up first.
    virtual void start(const QString &path, Running running, Failed failed, SettingUp settingUp = {}) = 0;
    // Brings up before the start of the program at `path` what that start will wait for where
    // it takes long (Wine's session in its prefix, which a first start of the day waits most of
    // a second for); starts nothing of the program's, and says nothing of a failure, which the
    // start reports. `settingUp` where Wine sets its prefix up for it first, `setUpOver` once
    // that set-up is over. Nothing, where the system starts the program itself.
    virtual void warmUp(const QString &path, SettingUp settingUp = {}, std::function<void()> setUpOver = {})
    {
        (void)path, (void)settingUp, (void)setUpOver;
    }
    // What start() would report at once for the program at `path`, as its `reason`, and whose
    // fault that would be (into `fault`, where given); nothing where the start may succeed.
    // Starts nothing.
    virtual std::optional<QString> check(const QString &path, Fault *fault = nullptr) const = 0;
};
