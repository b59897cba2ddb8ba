#pragma once
// Windows programs on Linux, started through Wine: the command (winecommand.h), the Wine
// installed (wineinstall.h), its prefix (wineprefix.h), the watch over each run of it
// (childwatcher.h) and the player's lines (winetexts.h) put together. Paths stay bytes from the
// caller's string down to the spawn, so no folder name is ever decoded on the way.
#include "platform/programs.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace Wine {

// A `wine start` that has not returned by then has failed (Wine shows a box of its own
// for a file it cannot run and waits on it).
constexpr int startLimitMs = 30000;
// How long the launcher waits for Wine to set a prefix up: a slow machine takes minutes. Past
// it the launcher gives up waiting, but the set-up goes on: one ended half-way leaves a prefix
// that Wine never mends.
constexpr int setUpLimitMs = 10 * 60 * 1000;

} // namespace Wine

class WineWarmUp;

// The starts through Wine under way, each watched from the event loop until its `wine start`
// has returned. A first start in a prefix Wine would set up has Wine set it up first
// (`wineboot`), under a limit of minutes past which the launcher stops waiting but never ends it.
class WineStarts final : public QObject
{
    Q_OBJECT

public:
    // `environment` (NAME=value entries) is the one the programs start with; `gameFolder` the
    // folder the game lies in.
    WineStarts(QByteArrayList environment, const QByteArray &gameFolder, int limitMs = Wine::startLimitMs,
               int setUpLimitMs = Wine::setUpLimitMs);
    ~WineStarts() override;

    // `bits32`: the program is a 32-bit one, which needs Wine's 32-bit part.
    void start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed,
               Programs::SettingUp settingUp = {});
    // Brings up the Wine session that a start of the program at `path` will run in, where that
    // start's check passes (of a failure nothing is said: the start says it): a prefix Wine
    // would set up is set up now, `settingUp` told first and `setUpOver` once it is over, and a
    // start meanwhile waits for it under the set-up's limit; then, or at once, the session is
    // held up until this object goes or the application quits (WineWarmUp).
    void warmUp(const QString &path, bool bits32, Programs::SettingUp settingUp = {},
                std::function<void()> setUpOver = {});
    // What start() would report before running Wine (no Wine, none that can run the program, a
    // kernel that runs no 32-bit programs for a 32-bit one, a path Wine cannot pass on); nothing
    // where `wine start` is to be run.
    std::optional<QString> check(const QString &path, bool bits32, Programs::Fault *fault = nullptr) const;
    // Whether the kernel runs 32-bit programs, asked before a 32-bit program's start: by default
    // Kernel::runs32BitPrograms(), which tests stand in for.
    void setKernelRuns32Bit(std::function<bool()> runs);

private:
    struct Prepared;
    struct SetUp;
    // The command for the start, with the Wine it runs as an absolute path; or why there is none,
    // and whose fault that is.
    std::optional<QString> prepare(const QString &path, bool bits32, Prepared &prepared, Programs::Fault &fault) const;
    void startPrepared(const Prepared &prepared, Programs::Running running, Programs::Failed failed,
                       Programs::SettingUp settingUp);
    // Has Wine set the prefix up on its own, or joins the set-up under way in it; `over` is told
    // once it is over: nothing, or why it failed, for the player. 0, or the errno of a Wine that
    // could not be run.
    int setUp(const Prepared &prepared, std::function<void(const std::optional<QString> &failure)> over);
    // The player set WINEDEBUG, to see Wine's messages where the launcher's own go.
    bool showsWhatWineSays() const;

    QByteArrayList m_environment;
    QByteArray m_gameFolder; // absolute
    int m_limitMs;
    int m_setUpLimitMs;
    std::function<bool()> m_kernelRuns32Bit;
    std::shared_ptr<SetUp> m_setUp; // the set-up under way, or null
    WineWarmUp *m_warmUp;
    // Prefixes this launcher has seen set up (its own set-up, or a start in them): their
    // registry may not be written yet, which tells another launcher of a set-up under way.
    QByteArrayList m_readyPrefixes;
};
