#include "launch/programs/wine.h"

#include "platform/nativepath.h"
#include "launch/programs/kernel32bit.h"
#include "launch/programs/spawn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Wine {

namespace {
bool hasKind(const QByteArray &path, mode_t kind)
{
    struct stat s;
    return ::stat(path.constData(), &s) == 0 && (s.st_mode & S_IFMT) == kind;
}

// Wine reads the path in the character set of the locale it runs in, and under one that is not
// UTF-8 it takes a non-ASCII name for a missing file, shows its box and never returns.
void readPathAsUtf8(QByteArrayList &environment, const QByteArray &program)
{
    const bool ascii = std::all_of(program.cbegin(), program.cend(), [](char c) { return uchar(c) < 0x80; });
    // Names in another encoding may be the locale's own; those are left to it.
    if (ascii || QString::fromUtf8(program).toUtf8() != program)
        return;
    QByteArray locale;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = valueOf(environment, name);
        if (!locale.isEmpty())
            break;
    }
    const QByteArray lower = locale.toLower();
    if (lower.contains("utf-8") || lower.contains("utf8"))
        return;
    // LC_ALL would outrank LC_CTYPE: its value becomes the default for the other categories.
    const QByteArray all = valueOf(environment, "LC_ALL");
    if (!all.isEmpty()) {
        environment.removeIf(
            [](const QByteArray &entry) { return entry.startsWith("LC_ALL=") || entry.startsWith("LANG="); });
        environment << "LANG=" + all;
    }
    environment.removeIf([](const QByteArray &entry) { return entry.startsWith("LC_CTYPE="); });
    environment << "LC_CTYPE=C.UTF-8";
}
} // namespace

QByteArray valueOf(const QByteArrayList &environment, const QByteArray &name)
{
    const QByteArray key = name + '=';
    for (const QByteArray &entry : environment) {
        if (entry.startsWith(key))
            return entry.mid(key.size()).isNull() ? QByteArray("") : entry.mid(key.size());
    }
    return {};
}

QByteArray prefixOf(const QByteArray &folder)
{
    QByteArray candidate = folder;
    for (;;) {
        struct stat s;
        // Wine refuses a prefix that belongs to someone else.
        if (hasKind(candidate + "/system.reg", S_IFREG) && hasKind(candidate + "/drive_c", S_IFDIR)
            && ::stat(candidate.constData(), &s) == 0 && s.st_uid == ::geteuid())
            return candidate;
        if (candidate == "/" || candidate.isEmpty())
            return {};
        candidate = NativePath::folderOf(candidate);
    }
}

Command commandFor(const QByteArray &program, const QByteArray &gameFolder, const QByteArrayList &environment)
{
    Command command;
    command.folder = NativePath::folderOf(program);
    const QByteArray wine = valueOf(environment, "WINE");
    command.argv = {wine.isEmpty() ? QByteArray("wine") : wine, "start", "/min", "/unix", program};

    command.environment = environment;
    if (valueOf(environment, "WINEDEBUG").isNull())
        command.environment << "WINEDEBUG=-all";
    if (valueOf(environment, "WINEPREFIX").isEmpty()) {
        // A game installed into a prefix runs there, with the registry and drives it was set up
        // with; and its minimizer with it, even where Orvalet/ is a link out of the prefix.
        const QByteArray prefix = prefixOf(gameFolder);
        if (!prefix.isEmpty()) {
            command.environment.removeAll("WINEPREFIX=");
            command.environment << "WINEPREFIX=" + prefix;
        }
    }
    readPathAsUtf8(command.environment, program);
    return command;
}

QByteArray prefixIn(const QByteArrayList &environment)
{
    const QByteArray prefix = valueOf(environment, "WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    const QByteArray home = valueOf(environment, "HOME");
    return home.isEmpty() ? QByteArray() : home + "/.wine";
}

namespace {
// The wine.inf of the Wine at `wine`, whose time Wine keeps in a prefix it has set up: in the
// share/wine/ of its install (bin/, lib/wine/ or lib/x86_64-linux-gnu/wine/ lead there), or in
// loader/ of a build tree. Empty where there is none.
QByteArray wineInfOf(const QByteArray &wine)
{
    char resolved[PATH_MAX];
    if (!::realpath(wine.constData(), resolved))
        return {};
    QByteArray folder = NativePath::folderOf(QByteArray(resolved));
    for (int up = 0; up < 4; ++up) {
        for (const char *inf : {"/share/wine/wine.inf", "/loader/wine.inf"}) {
            if (hasKind(folder + inf, S_IFREG))
                return folder + inf;
        }
        if (folder == "/")
            break;
        folder = NativePath::folderOf(folder);
    }
    return {};
}
} // namespace

bool setsPrefixUp(const QByteArray &prefix, const QByteArray &wine)
{
    if (prefix.isEmpty())
        return false;
    // As Wine reads it: a missing file means a prefix never set up; one it cannot open otherwise
    // it leaves as it is (and says why, if that stops it).
    const int fd = ::open((prefix + "/.update-timestamp").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    char stamp[64];
    const ssize_t length = ::read(fd, stamp, sizeof stamp - 1);
    ::close(fd);
    if (length < 0)
        return false;
    stamp[length] = '\0';
    if (std::strncmp(stamp, "disable", 7) == 0)
        return false;
    const QByteArray inf = wineInfOf(wine);
    struct stat s;
    if (inf.isEmpty() || ::stat(inf.constData(), &s) != 0)
        return false;
    return std::strtoull(stamp, nullptr, 10) != static_cast<unsigned long long>(s.st_mtime);
}

QString tellingLine(const QByteArray &printed)
{
    // What Wine says while it sets a prefix up is no reason.
    const auto notice = [](const QByteArray &line) {
        return line.startsWith("wine: created the configuration directory")
            || (line.startsWith("wine: configuration in") && line.endsWith("has been updated."));
    };
    QByteArray last;
    for (const QByteArray &each : printed.split('\n')) {
        const QByteArray line = each.trimmed();
        if (line.isEmpty() || notice(line))
            continue;
        if (line.startsWith("wine: ")) {
            last = line;
            break;
        }
        last = line;
    }
    // One line of a box, however long the line Wine printed.
    constexpr qsizetype longest = 300;
    return QString::fromLocal8Bit(last.left(longest));
}

QByteArray locate(const QByteArray &name, const QByteArray &path)
{
    const auto runnable = [](const QByteArray &file) {
        return hasKind(file, S_IFREG) && ::access(file.constData(), X_OK) == 0;
    };
    if (name.contains('/'))
        return runnable(name) ? name : QByteArray();
    // As the C library searches where PATH is unset.
    for (const QByteArray &folder : (path.isNull() ? QByteArray("/bin:/usr/bin") : path).split(':')) {
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + name;
        if (runnable(candidate))
            return candidate;
    }
    return {};
}

namespace {
enum class Header { Other, Elf32, Elf64, Script };

// A regular file the system may run, by its first bytes.
Header headerOf(const QByteArray &path)
{
    if (!hasKind(path, S_IFREG) || ::access(path.constData(), X_OK) != 0)
        return Header::Other;
    // By its bytes, as the rest of the road: a folder name Qt cannot decode would name no file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Header::Other;
    char bytes[5];
    const ssize_t length = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    const QByteArray head(bytes, length < 0 ? 0 : qsizetype(length));
    if (head.startsWith("#!"))
        return Header::Script;
    if (head.size() == 5 && head.startsWith("\x7f" "ELF"))
        return head[4] == 1 ? Header::Elf32 : head[4] == 2 ? Header::Elf64 : Header::Other;
    return Header::Other;
}
} // namespace

namespace {
bool holds(const QByteArray &folder, const char *file)
{
    return hasKind(folder + '/' + file, S_IFREG);
}

// Where a 64-bit loader in `folder` has Wine's DLLs: the first of the lib folders distributions
// use that holds the 64-bit Unix side; empty when none does.
QByteArray dllFolderOf(const QByteArray &folder)
{
    for (const char *relative : {"", "/../lib/wine", "/../lib64/wine", "/../lib/x86_64-linux-gnu/wine",
                                 "/../x86_64-linux-gnu/wine"}) {
        const QByteArray candidate = folder + relative;
        if (holds(candidate, "x86_64-unix/ntdll.so"))
            return candidate;
    }
    return {};
}

bool loader64Runs32BitPrograms(const QByteArray &loader)
{
    const QByteArray folder = NativePath::folderOf(loader);
    if (headerOf(folder + "/wine") == Header::Elf32)
        return true;
    // Beside the 64-bit Unix side, not merely somewhere: Debian 12 keeps a copy of zlib in an
    // i386-windows/ there even without its 32-bit Wine, whose DLLs lie in the i386 folders.
    const QByteArray dlls = dllFolderOf(folder);
    return !dlls.isEmpty() && holds(dlls, "i386-windows/ntdll.dll");
}
} // namespace

bool runs32BitPrograms(const QByteArray &wine)
{
    char resolved[PATH_MAX];
    if (!::realpath(wine.constData(), resolved))
        return false;
    const QByteArray real(resolved);
    const QByteArray folder = NativePath::folderOf(real);
    switch (headerOf(real)) {
    case Header::Elf32:
        return true;
    case Header::Elf64:
        return loader64Runs32BitPrograms(real);
    case Header::Script:
        // An installed Wine's script in bin/ fronts a loader in its lib folder: Debian 12's the
        // 32-bit wine or else wine64 in lib/wine/, Debian's WoW64 Wine the one among its DLLs.
        for (const char *loader : {"/../lib/wine/wine", "/../lib/wine/wine64", "/../lib/x86_64-linux-gnu/wine/wine"}) {
            if (!::realpath((folder + loader).constData(), resolved))
                continue;
            switch (headerOf(QByteArray(resolved))) {
            case Header::Elf32:
                return true;
            case Header::Elf64:
                return loader64Runs32BitPrograms(QByteArray(resolved));
            case Header::Script:
            case Header::Other:
                break;
            }
        }
        return true;
    case Header::Other:
        break;
    }
    return false;
}

char notInWindowsPaths(const QByteArray &path)
{
    // Those with which `wine start /unix` was seen to fail; a colon passes.
    for (const char c : path) {
        if ((c > '\0' && c < ' ') || (c != '\0' && std::strchr("\"*?<>|\\", c)))
            return c;
    }
    return 0;
}

} // namespace Wine

namespace {
QString needsWine(const QString &name)
{
    return QStringLiteral("%1 is a Windows program; starting it needs Wine (packages wine, and wine32 "
                          "for 32-bit programs), or set WINE.").arg(name);
}

QString notInWindowsPath(const QString &name, char character)
{
    // A control character shows as nothing in a box: named by its code instead.
    const QString shown = uchar(character) < 0x20 ? QStringLiteral("a control character (code %1)").arg(int(character))
                                                  : QString(QLatin1Char(character));
    return QStringLiteral("%1 cannot be started through Wine: its folder's path holds %2, which a Windows "
                          "path cannot hold; rename the folder without it.").arg(name, shown);
}

QString no32BitWine(const QString &name)
{
    return QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use cannot run "
                          "32-bit programs (package wine32).").arg(name);
}

QString no32BitKernel()
{
    return QStringLiteral("Zelk MP is a 32-bit program, and this system runs no 32-bit programs: its Linux kernel "
                          "was built or started without 32-bit support. Use a kernel with 32-bit support, or "
                          "start this one with ia32_emulation=1 on its command line.");
}

// Wine's own words, after the launcher's sentence on what failed.
QString withWhatWineSaid(const QString &sentence, const QString &said)
{
    return said.isEmpty() ? sentence + QLatin1Char('.') : sentence + QStringLiteral(": ") + said;
}

// The prefix's .update-timestamp as it stands, which Wine writes as it begins to set the prefix
// up: told apart by the file itself, not by its time against a clock (file times may be finer,
// and so later, than the coarse clock read just before).
struct SetUpStamp
{
    bool exists = false;
    struct stat state = {};

    static SetUpStamp of(const QByteArray &prefix)
    {
        SetUpStamp stamp;
        stamp.exists = !prefix.isEmpty() && ::stat((prefix + "/.update-timestamp").constData(), &stamp.state) == 0;
        return stamp;
    }
    bool changedSince(const SetUpStamp &before) const
    {
        if (exists != before.exists)
            return exists;
        return exists
            && (state.st_ino != before.state.st_ino || state.st_size != before.state.st_size
                || state.st_mtim.tv_sec != before.state.st_mtim.tv_sec
                || state.st_mtim.tv_nsec != before.state.st_mtim.tv_nsec);
    }
};

// One run of Wine (a `wine start`, or the set-up before it), from its spawn to its end, with
// what it prints on standard error kept, up to a bound. Its life:
//   Running   spawned; it has until the limit, counted from the spawn.
//   SettingUp a start in which Wine was found setting its prefix up at the limit after all: it
//             has until the set-up's limit, counted from the spawn, and is never ended.
//   Ended     it returned, was ended by a signal, or met the limit; `ended` is told once. At the
//             limit a run that may be ended is killed with its process group (reaped once it has
//             gone); one that may not, a set-up, is left to finish by itself.
// What Wine's programs print once the run has ended goes nowhere: Wine ignores SIGPIPE.
class WineRun final : public QObject
{
public:
    struct Outcome
    {
        enum class How { Returned, Signalled, TimedOut, Lost } how;
        int number = 0; // the status returned, or the signal
        QString error;  // Lost: why the run could not be waited for
        QString said;   // Wine's telling line, if any
        bool settingUp = false; // TimedOut: while Wine set its prefix up
        bool succeeded() const { return how == How::Returned && number == 0; }
        // How a run that did not time out ended, for the player: "status 1".
        QString ending() const
        {
            return how == How::Returned    ? QStringLiteral("status %1").arg(number)
                 : how == How::Signalled ? QStringLiteral("signal %1").arg(number)
                                         : error;
        }
    };
    using Ended = std::function<void(const Outcome &)>;
    // What the limit does to a run.
    struct AtLimit
    {
        int limitMs = 0;
        bool end = false; // killed with its process group (a start), or left (a set-up)
        // A start only: whether Wine has begun to set its prefix up in it all the same, which
        // then gets `setUpLimitMs` in all and is never ended; `settingUp` is told of it.
        std::function<bool()> setUpBegun;
        int setUpLimitMs = 0;
        std::function<void()> settingUp;
    };

    WineRun(pid_t pid, int errorOutput, AtLimit atLimit, Ended ended, QObject *parent)
        : QObject(parent), m_pid(pid), m_errorOutput(errorOutput), m_atLimit(std::move(atLimit)),
          m_ended(std::move(ended))
    {
        m_since.start();
        // A pidfd turns readable when the process ends; where the kernel has none, look now and then.
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (m_pidfd >= 0) {
            m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &WineRun::reap);
        } else {
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, &WineRun::reap);
            m_poll->start(5);
        }
        if (m_errorOutput >= 0) {
            // Read as it comes, so that Wine never waits on a full pipe.
            m_printed = new QSocketNotifier(m_errorOutput, QSocketNotifier::Read, this);
            connect(m_printed, &QSocketNotifier::activated, this, &WineRun::readPrinted);
        }
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        connect(m_limit, &QTimer::timeout, this, [this] {
            if (m_atLimit.end && m_atLimit.setUpBegun && m_atLimit.setUpBegun()) {
                // A set-up the launcher could not foresee (a Wine of the player's own): ending the
                // group now would end it half-way.
                m_atLimit.end = false;
                m_settingUp = true;
                m_limit->start(int(qMax<qint64>(0, m_atLimit.setUpLimitMs - m_since.elapsed())));
                if (m_atLimit.settingUp)
                    m_atLimit.settingUp();
                return;
            }
            // The whole start, not `wine start` alone: what it has started so far in the group it
            // leads could still complete the start after the launcher said it did not.
            if (m_atLimit.end)
                ::kill(-m_pid, SIGKILL);
            readPrinted();
            tell({Outcome::How::TimedOut, 0, {}, Wine::tellingLine(m_said), m_settingUp});
        });
        m_limit->start(m_atLimit.limitMs);
    }
    ~WineRun() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        closePrinted();
    }

private:
    void readPrinted()
    {
        if (m_errorOutput < 0)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_errorOutput, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0) {
                if (length == 0) // every writer has gone
                    closePrinted();
                return;
            }
            // The beginning is where Wine says why it stops; a flood after it is let go.
            constexpr qsizetype kept = 16 * 1024;
            if (m_said.size() < kept)
                m_said += QByteArray(buffer, qMin<qsizetype>(length, kept - m_said.size()));
        }
    }
    void closePrinted()
    {
        if (m_errorOutput < 0)
            return;
        // Perhaps from its own signal: let go of the notifier before its descriptor, not at once.
        if (m_printed) {
            m_printed->setEnabled(false);
            m_printed->deleteLater();
            m_printed = nullptr;
        }
        ::close(m_errorOutput);
        m_errorOutput = -1;
    }

    void reap()
    {
        int status = 0;
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        const int waitError = errno;
        if (result == 0 || (result < 0 && waitError == EINTR))
            return;
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_poll)
            m_poll->stop();
        m_limit->stop();
        // All it wrote is in the pipe by now; the programs it started keep their end of it.
        readPrinted();
        closePrinted();
        if (result < 0)
            tell({Outcome::How::Lost, 0, QString::fromLocal8Bit(std::strerror(waitError)), Wine::tellingLine(m_said)});
        else if (WIFEXITED(status))
            tell({Outcome::How::Returned, WEXITSTATUS(status), {}, Wine::tellingLine(m_said)});
        else
            tell({Outcome::How::Signalled, WTERMSIG(status), {}, Wine::tellingLine(m_said)});
        deleteLater();
    }

    // From the event loop, in the long-lived parent: a report may open a modal box, in whose
    // loop this watcher ends.
    void tell(const Outcome &outcome)
    {
        if (!m_ended)
            return;
        QTimer::singleShot(0, parent(), [ended = std::exchange(m_ended, {}), outcome] { ended(outcome); });
    }

    pid_t m_pid;
    int m_pidfd = -1;
    int m_errorOutput;
    AtLimit m_atLimit;
    QElapsedTimer m_since;
    bool m_settingUp = false;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_printed = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_limit;
    QByteArray m_said;
    Ended m_ended;
};
} // namespace

struct WineStarts::Prepared
{
    Wine::Command command; // argv[0]: the Wine found, as an absolute path
    QByteArray program;    // the program's absolute path
    QString name;          // its file name, for the player
};

WineStarts::WineStarts(QByteArrayList environment, const QByteArray &gameFolder, int limitMs, int setUpLimitMs)
    : m_environment(std::move(environment)), m_limitMs(limitMs), m_setUpLimitMs(setUpLimitMs),
      m_kernelRuns32Bit(Kernel::runs32BitPrograms)
{
    char resolved[PATH_MAX];
    if (::realpath(gameFolder.constData(), resolved))
        m_gameFolder = resolved;
}

std::optional<QString> WineStarts::prepare(const QString &path, bool bits32, Prepared &prepared) const
{
    prepared.program = NativePath::absolute(QFile::encodeName(path));
    if (prepared.program.isEmpty())
        return QString();
    prepared.name = QFile::decodeName(prepared.program.mid(prepared.program.lastIndexOf('/') + 1));
    prepared.command = Wine::commandFor(prepared.program, m_gameFolder, m_environment);
    const QByteArray wine =
        Wine::locate(prepared.command.argv.first(), Wine::valueOf(prepared.command.environment, "PATH"));
    if (wine.isEmpty())
        return needsWine(prepared.name);
    if (bits32 && !Wine::runs32BitPrograms(wine))
        return no32BitWine(prepared.name);
    // Asked only for a 32-bit program, once its Wine could run it: `wine start` would fail with
    // "Exec format error", or report a start of a program that never runs.
    if (bits32 && !m_kernelRuns32Bit())
        return no32BitKernel();
    if (const char character = Wine::notInWindowsPaths(prepared.program))
        return notInWindowsPath(prepared.name, character);
    // Found from the launcher's folder but run from the program's own: a relative name (a
    // relative WINE, "." or an empty entry in PATH) would name another file there.
    prepared.command.argv.first() = NativePath::absolute(wine);
    if (prepared.command.argv.first().isEmpty())
        return needsWine(prepared.name);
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
// Spawns Wine quiet but for its standard error, which `run` keeps; 0 or the errno of the failure.
int spawnWine(const QByteArrayList &argv, const Wine::Command &command, WineRun::AtLimit atLimit,
              WineRun::Ended ended, QObject *parent)
{
    int printed[2];
    if (::pipe2(printed, O_CLOEXEC) != 0)
        return errno;
    ::fcntl(printed[0], F_SETFL, O_NONBLOCK);
    SpawnRequest request;
    request.argv = argv;
    request.folder = command.folder;
    // Wine hands what it inherits on to the program for the program's whole life.
    request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                  | SpawnRequest::Flag::CreateNewSession | SpawnRequest::Flag::StandardInputFromNull
                  | SpawnRequest::Flag::StandardOutputToNull;
    request.standardError = printed[1];
    request.environment = &command.environment;
    pid_t pid = 0;
    const int error = spawnDetached(request, &pid);
    ::close(printed[1]);
    if (error != 0) {
        ::close(printed[0]);
        return error;
    }
    new WineRun(pid, printed[0], std::move(atLimit), std::move(ended), parent);
    return 0;
}

QString setUpTooLong(const QString &prefix, int limitMs)
{
    return QStringLiteral("Wine did not finish setting up its prefix %1 within %2 minutes")
        .arg(prefix, QString::number(limitMs / 60000.0));
}

QString couldNotRunWine(const QString &name, int error)
{
    return QStringLiteral("Wine could not be run for %1 (%2).").arg(name, QString::fromLocal8Bit(std::strerror(error)));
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
    if (!Wine::setsPrefixUp(prefix, prepared->command.argv.first())) {
        startPrepared(*prepared, std::move(running), std::move(failed), std::move(settingUp));
        return;
    }
    // Wine would set the prefix up inside `wine start`, where its deadline would end the set-up
    // half-way on a slow machine; so it is done first, on its own, and never ended.
    const QString shownPrefix = QFile::decodeName(prefix);
    const int limitMs = m_setUpLimitMs;
    WineRun::AtLimit atLimit;
    atLimit.limitMs = limitMs;
    const int error = spawnWine(
        {prepared->command.argv.first(), "wineboot.exe", "--init"}, prepared->command, atLimit,
        [this, prepared, running, failed, shownPrefix, limitMs](const WineRun::Outcome &outcome) {
            using How = WineRun::Outcome::How;
            if (outcome.succeeded()) {
                startPrepared(*prepared, running, failed, {});
                return;
            }
            const QString sentence = outcome.how == How::TimedOut
                ? setUpTooLong(shownPrefix, limitMs)
                : QStringLiteral("Wine could not set up its prefix %1 (%2)").arg(shownPrefix, outcome.ending());
            failed(withWhatWineSaid(sentence, outcome.said), Programs::Fault::Wine);
        },
        this);
    if (error != 0) {
        failed(couldNotRunWine(prepared->name, error), Programs::Fault::Wine);
        return;
    }
    if (settingUp)
        settingUp();
}

void WineStarts::startPrepared(const Prepared &prepared, Programs::Running running, Programs::Failed failed,
                               Programs::SettingUp settingUp)
{
    const QString name = prepared.name;
    const QByteArray prefix = Wine::prefixIn(prepared.command.environment);
    const QString shownPrefix = QFile::decodeName(prefix);
    const SetUpStamp before = SetUpStamp::of(prefix);
    WineRun::AtLimit atLimit;
    atLimit.limitMs = m_limitMs;
    atLimit.end = true;
    atLimit.setUpBegun = [prefix, before] { return SetUpStamp::of(prefix).changedSince(before); };
    atLimit.setUpLimitMs = m_setUpLimitMs;
    atLimit.settingUp = std::move(settingUp);
    const int limitMs = m_limitMs, setUpLimitMs = m_setUpLimitMs;
    const int error = spawnWine(
        prepared.command.argv, prepared.command, std::move(atLimit),
        [running, failed, name, shownPrefix, limitMs, setUpLimitMs](const WineRun::Outcome &outcome) {
            using How = WineRun::Outcome::How;
            if (outcome.succeeded()) {
                running();
                return;
            }
            const QString sentence = outcome.how != How::TimedOut ? QStringLiteral("Wine could not start %1 (%2)").arg(name, outcome.ending())
                : outcome.settingUp ? setUpTooLong(shownPrefix, setUpLimitMs)
                                    : QStringLiteral("Wine did not start %1 within %2 seconds").arg(name, QString::number(limitMs / 1000.0));
            failed(withWhatWineSaid(sentence, outcome.said), Programs::Fault::Wine);
        },
        this);
    if (error != 0)
        failed(couldNotRunWine(name, error), Programs::Fault::Wine);
}
