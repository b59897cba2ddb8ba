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
#include <unistd.h>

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

std::optional<QString> WineStarts::prepare(const QString &path, bool bits32, Prepared &prepared,
                                           Programs::Fault &fault) const
{
    fault = Programs::Fault::Program;
    prepared.program = NativePath::absolute(QFile::encodeName(path));
    if (prepared.program.isEmpty())
        return QString();
    prepared.name = QFile::decodeName(prepared.program.mid(prepared.program.lastIndexOf('/') + 1));
    prepared.command = Wine::commandFor(prepared.program, m_environment, Wine::prefixOf(m_gameFolder));
    const QByteArray wine =
        Wine::locate(prepared.command.argv.first(), Wine::valueOf(prepared.command.environment, "PATH"));
    // Where the player named a Wine, theirs is what to check; a Wine found that cannot run the
    // program is Wine's failure, not the game's.
    const QByteArray given = Wine::valueOf(m_environment, "WINE");
    if (wine.isEmpty() && !given.isEmpty()) {
        fault = Programs::Fault::Wine;
        return WineTexts::wineNamesNoProgram(prepared.name, QFile::decodeName(given));
    }
    if (wine.isEmpty())
        return WineTexts::needsWine(prepared.name);
    if (bits32 && !Wine::runs32BitPrograms(wine)) {
        fault = Programs::Fault::Wine;
        return WineTexts::no32BitWine(prepared.name);
    }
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

bool WineStarts::showsWhatWineSays() const
{
    return !Wine::valueOf(m_environment, "WINEDEBUG").isNull();
}

void WineStarts::setKernelRuns32Bit(std::function<bool()> runs)
{
    m_kernelRuns32Bit = std::move(runs);
}

std::optional<QString> WineStarts::check(const QString &path, bool bits32, Programs::Fault *fault) const
{
    Prepared prepared;
    Programs::Fault whose;
    const std::optional<QString> reason = prepare(path, bits32, prepared, whose);
    if (fault)
        *fault = whose;
    return reason;
}

namespace {
QString readOnlyPlace(const QString &prefix)
{
    return QFile::decodeName(Wine::readOnlyPlaceOf(QFile::encodeName(prefix)));
}

// Spawns Wine with `argv` in the command's folder and environment, and watches it; 0 or the errno
// of the failure. Wine hands its standard streams on to what it starts (the programs, wineserver)
// for their whole life: where the player asked for Wine's messages (`shown`, WINEDEBUG set), they
// are the launcher's own, standard error through the watcher's pipe, which outlives the launcher;
// else sinks that never fail.
int spawnWine(const QByteArrayList &argv, const Wine::Command &command, bool shown, ChildWatcher::Deadline deadline,
              ChildWatcher::Ended ended, QObject *parent)
{
    SpawnRequest request;
    request.argv = argv;
    request.folder = command.folder;
    request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                  | SpawnRequest::Flag::CreateNewSession | SpawnRequest::Flag::StandardInputFromNull;
    if (!shown)
        request.flags |= SpawnRequest::Flag::StandardOutputToNull;
    request.environment = &command.environment;
    return ChildWatcher::spawn(std::move(request), std::move(deadline), std::move(ended), parent,
                               shown ? STDERR_FILENO : -1);
}
} // namespace

void WineStarts::start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed,
                       Programs::SettingUp settingUp)
{
    auto prepared = std::make_shared<Prepared>();
    Programs::Fault fault;
    if (const std::optional<QString> reason = prepare(path, bits32, *prepared, fault)) {
        failed(*reason, fault);
        return;
    }
    const QByteArray prefix = Wine::prefixIn(prepared->command.environment);
    const bool underWay = m_setUp && m_setUp->prefix == prefix;
    if (!underWay && (m_readyPrefixes.contains(prefix) || !Wine::setsPrefixUp(prefix, prepared->command.argv.first()))) {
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
        {prepared.command.argv.first(), "wineboot.exe", "--init"}, prepared.command, showsWhatWineSays(), deadline,
        [this, setUp, prefix, shownPrefix, limitMs](const ChildWatcher::Outcome &outcome) {
            using How = ChildWatcher::Outcome::How;
            if (m_setUp == setUp)
                m_setUp.reset();
            std::optional<QString> failure;
            if (outcome.succeeded()) {
                if (!m_readyPrefixes.contains(prefix))
                    m_readyPrefixes << prefix;
            } else {
                const QString sentence = outcome.how == How::TimedOut ? WineTexts::setUpTooLong(shownPrefix, limitMs)
                                                                      : WineTexts::couldNotSetUp(shownPrefix, outcome);
                const QString line = WineTexts::withWhatWineSaid(sentence, Wine::tellingLine(outcome.printed));
                failure = outcome.how == How::TimedOut ? line : WineTexts::withReadOnlyPlace(line, readOnlyPlace(shownPrefix));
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
    Programs::Fault fault;
    if (prepare(path, bits32, *prepared, fault))
        return;
    const QByteArray prefix = Wine::prefixIn(prepared->command.environment);
    const bool underWay = m_setUp && m_setUp->prefix == prefix;
    if (!underWay && (m_readyPrefixes.contains(prefix) || !Wine::setsPrefixUp(prefix, prepared->command.argv.first()))) {
        // The session's own wineboot, which the warm-up brings, is no set-up for the start.
        if (!m_readyPrefixes.contains(prefix))
            m_readyPrefixes << prefix;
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
        prepared.command.argv, prepared.command, showsWhatWineSays(), std::move(deadline),
        [this, prefix, running, failed, name, shownPrefix, limitMs, setUpLimitMs](const ChildWatcher::Outcome &outcome) {
            using How = ChildWatcher::Outcome::How;
            if (outcome.succeeded()) {
                if (!m_readyPrefixes.contains(prefix))
                    m_readyPrefixes << prefix;
                running();
                return;
            }
            const QString sentence = outcome.how != How::TimedOut ? WineTexts::couldNotStart(name, outcome)
                : outcome.spared ? WineTexts::setUpTooLong(shownPrefix, setUpLimitMs)
                                 : WineTexts::didNotStart(name, limitMs);
            const QString line = WineTexts::withWhatWineSaid(sentence, Wine::tellingLine(outcome.printed));
            failed(outcome.how == How::TimedOut ? line : WineTexts::withReadOnlyPlace(line, readOnlyPlace(shownPrefix)),
                   Programs::Fault::Wine);
        },
        this);
    if (error != 0)
        failed(WineTexts::couldNotRunWine(name, error), Programs::Fault::Wine);
}
