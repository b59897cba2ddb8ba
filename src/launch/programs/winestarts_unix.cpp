#include "launch/programs/winestarts.h"

#include "launch/programs/childwatcher.h"
#include "launch/programs/kernel32bit.h"
#include "launch/programs/spawn.h"
#include "launch/programs/winecommand.h"
#include "launch/programs/wineinstall.h"
#include "launch/programs/winepath.h"
#include "launch/programs/wineprefix.h"
#include "launch/programs/winetellingline.h"
#include "launch/programs/winetexts.h"
#include "launch/programs/winewarmup.h"
#include "platform/nativepath.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

struct WineStarts::Prepared
{
    Wine::Command command; // argv[0]: the Wine found, as an absolute path
    QByteArray program;    // the program's absolute path
    QString name;          // its file name, for the player
};

struct WineStarts::SetUp
{
    QByteArray prefix;
    std::vector<std::function<void(const std::optional<QString> &)>> waiting;
};

WineStarts::WineStarts(QByteArrayList environment, const QByteArray &gameFolder, int limitMs, int setUpLimitMs)
    : m_environment(std::move(environment)), m_limitMs(limitMs), m_setUpLimitMs(setUpLimitMs),
      m_kernelRuns32Bit(Kernel::runs32BitPrograms), m_warmUp(new WineWarmUp(this))
{
    char resolved[PATH_MAX];
    if (::realpath(gameFolder.constData(), resolved))
        m_gameFolder = resolved;
}

WineStarts::~WineStarts() = default;

std::optional<QString> WineStarts::prepare(const QString &path, bool bits32, Prepared &prepared) const
{
    prepared.program = NativePath::absolute(QFile::encodeName(path));
    if (prepared.program.isEmpty())
        return QString();
    prepared.name = QFile::decodeName(prepared.program.mid(prepared.program.lastIndexOf('/') + 1));
    prepared.command = Wine::commandFor(prepared.program, m_environment, Wine::prefixOf(m_gameFolder));
    const QByteArray wine =
        Wine::locate(prepared.command.argv.first(), Wine::valueOf(prepared.command.environment, "PATH"));
    if (wine.isEmpty())
        return WineTexts::needsWine(prepared.name);
    if (bits32 && !Wine::runs32BitPrograms(wine))
        return WineTexts::no32BitWine(prepared.name);
    // Asked only for a 32-bit program, once its Wine could run it: `wine start` would fail with
    // "Exec format error", or report a start of a program that never runs.
    if (bits32 && !m_kernelRuns32Bit())
        return WineTexts::no32BitKernel();
    if (const char character = Wine::notInWindowsPaths(prepared.program))
        return WineTexts::notInWindowsPath(prepared.name, character);
    // Found from the launcher's folder but run from the program's own: a relative name (a
    // relative WINE, "." or an empty entry in PATH) would name another file there.
    prepared.command.argv.first() = NativePath::absolute(wine);
    if (prepared.command.argv.first().isEmpty())
        return WineTexts::needsWine(prepared.name);
    return std::nullopt;
}

void WineStarts::setKernelRuns32Bit(std::function<bool()> runs)
{
    m_kernelRuns32Bit = std::move(runs);
}

std::optional<QString> WineStarts::check(const QString &path, bool bits32) const
{
    Prepared prepared;
    return prepare(path, bits32, prepared);
}

namespace {
// Spawns Wine with `argv` in the command's folder and environment, and watches it; 0 or the errno
// of the failure.
int spawnWine(const QByteArrayList &argv, const Wine::Command &command, ChildWatcher::Deadline deadline,
              ChildWatcher::Ended ended, QObject *parent)
{
    SpawnRequest request;
    request.argv = argv;
    request.folder = command.folder;
    // Wine hands what it inherits on to the program, for the program's whole life. That holds
    // for the watcher's pipe on standard error too, which is closed once Wine has returned: from
    // then on each write the program makes to standard error fails with EPIPE, and SIGPIPE ends
    // a program that does not ignore it.
    request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                  | SpawnRequest::Flag::CreateNewSession | SpawnRequest::Flag::StandardInputFromNull
                  | SpawnRequest::Flag::StandardOutputToNull;
    request.environment = &command.environment;
    return ChildWatcher::spawn(std::move(request), std::move(deadline), std::move(ended), parent);
}
} // namespace

void WineStarts::start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed,
                       Programs::SettingUp settingUp)
{
    auto prepared = std::make_shared<Prepared>();
    if (const std::optional<QString> reason = prepare(path, bits32, *prepared)) {
        failed(*reason, Programs::Fault::Program);
        return;
    }
    const QByteArray prefix = Wine::prefixIn(prepared->command.environment);
    const bool underWay = m_setUp && m_setUp->prefix == prefix;
    if (!underWay && !Wine::setsPrefixUp(prefix, prepared->command.argv.first())) {
        startPrepared(*prepared, std::move(running), std::move(failed), std::move(settingUp));
        return;
    }
    // Wine would set the prefix up inside `wine start`, where its deadline would end the set-up
    // half-way on a slow machine; so it is done first, on its own, and never ended.
    const int error = setUp(*prepared, [this, prepared, running, failed](const std::optional<QString> &failure) {
        if (failure)
            failed(*failure, Programs::Fault::Wine);
        else
            startPrepared(*prepared, running, failed, {});
    });
    if (error != 0) {
        failed(WineTexts::couldNotRunWine(prepared->name, error), Programs::Fault::Wine);
        return;
    }
    if (settingUp)
        settingUp();
}

int WineStarts::setUp(const Prepared &prepared, std::function<void(const std::optional<QString> &)> over)
{
    const QByteArray prefix = Wine::prefixIn(prepared.command.environment);
    if (m_setUp && m_setUp->prefix == prefix) {
        m_setUp->waiting.push_back(std::move(over));
        return 0;
    }
    auto setUp = std::make_shared<SetUp>();
    setUp->prefix = prefix;
    setUp->waiting.push_back(std::move(over));
    const QString shownPrefix = QFile::decodeName(prefix);
    const int limitMs = m_setUpLimitMs;
    ChildWatcher::Deadline deadline;
    deadline.ms = limitMs;
    const int error = spawnWine(
        {prepared.command.argv.first(), "wineboot.exe", "--init"}, prepared.command, deadline,
        [this, setUp, shownPrefix, limitMs](const ChildWatcher::Outcome &outcome) {
            using How = ChildWatcher::Outcome::How;
            if (m_setUp == setUp)
                m_setUp.reset();
            std::optional<QString> failure;
            if (!outcome.succeeded()) {
                const QString sentence = outcome.how == How::TimedOut ? WineTexts::setUpTooLong(shownPrefix, limitMs)
                                                                      : WineTexts::couldNotSetUp(shownPrefix, outcome);
                failure = WineTexts::withWhatWineSaid(sentence, Wine::tellingLine(outcome.printed));
            }
            for (const auto &waiting : std::exchange(setUp->waiting, {}))
                waiting(failure);
        },
        this);
    if (error == 0)
        m_setUp = std::move(setUp);
    return error;
}

void WineStarts::warmUp(const QString &path, bool bits32, Programs::SettingUp settingUp,
                        std::function<void()> setUpOver)
{
    auto prepared = std::make_shared<Prepared>();
    if (prepare(path, bits32, *prepared))
        return;
    const QByteArray prefix = Wine::prefixIn(prepared->command.environment);
    if (!Wine::setsPrefixUp(prefix, prepared->command.argv.first())) {
        m_warmUp->begin(prepared->command);
        return;
    }
    // The set-up brings the session up, and the idle program keeps it up once Wine's own
    // programs of the set-up have gone.
    const int error = setUp(*prepared, [this, prepared, setUpOver](const std::optional<QString> &failure) {
        if (!failure)
            m_warmUp->begin(prepared->command);
        if (setUpOver)
            setUpOver();
    });
    if (error == 0 && settingUp)
        settingUp();
}

void WineStarts::startPrepared(const Prepared &prepared, Programs::Running running, Programs::Failed failed,
                               Programs::SettingUp settingUp)
{
    const QString name = prepared.name;
    const QByteArray prefix = Wine::prefixIn(prepared.command.environment);
    const QString shownPrefix = QFile::decodeName(prefix);
    const Wine::SetUpStamp before = Wine::SetUpStamp::of(prefix);
    ChildWatcher::Deadline deadline;
    deadline.ms = m_limitMs;
    deadline.kill = true;
    // A set-up the launcher could not foresee (a Wine of the player's own), which ending the
    // start would end half-way.
    deadline.spare = [prefix, before] { return Wine::SetUpStamp::of(prefix).changedSince(before); };
    deadline.sparedMs = m_setUpLimitMs;
    deadline.spared = std::move(settingUp);
    const int limitMs = m_limitMs, setUpLimitMs = m_setUpLimitMs;
    const int error = spawnWine(
        prepared.command.argv, prepared.command, std::move(deadline),
        [running, failed, name, shownPrefix, limitMs, setUpLimitMs](const ChildWatcher::Outcome &outcome) {
            using How = ChildWatcher::Outcome::How;
            if (outcome.succeeded()) {
                running();
                return;
            }
            const QString sentence = outcome.how != How::TimedOut ? WineTexts::couldNotStart(name, outcome)
                : outcome.spared ? WineTexts::setUpTooLong(shownPrefix, setUpLimitMs)
                                 : WineTexts::didNotStart(name, limitMs);
            failed(WineTexts::withWhatWineSaid(sentence, Wine::tellingLine(outcome.printed)), Programs::Fault::Wine);
        },
        this);
    if (error != 0)
        failed(WineTexts::couldNotRunWine(name, error), Programs::Fault::Wine);
}
