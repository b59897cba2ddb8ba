#include "launch/programs/wine.h"

#include "platform/nativepath.h"
#include "launch/programs/spawn.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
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

Command commandFor(const QByteArray &program, const QByteArrayList &environment)
{
    Command command;
    command.folder = NativePath::folderOf(program);
    const QByteArray wine = valueOf(environment, "WINE");
    command.argv = {wine.isEmpty() ? QByteArray("wine") : wine, "start", "/min", "/unix", program};

    command.environment = environment;
    if (valueOf(environment, "WINEDEBUG").isNull())
        command.environment << "WINEDEBUG=-all";
    if (valueOf(environment, "WINEPREFIX").isEmpty()) {
        // A game installed into a prefix runs there, with the registry and drives it was set up with.
        const QByteArray prefix = prefixOf(command.folder);
        if (!prefix.isEmpty()) {
            command.environment.removeAll("WINEPREFIX=");
            command.environment << "WINEPREFIX=" + prefix;
        }
    }
    readPathAsUtf8(command.environment, program);
    return command;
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
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return Header::Other;
    const QByteArray head = file.read(5);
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
        if (c != '\0' && std::strchr("\"*?<>|\\", c))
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
    return QStringLiteral("%1 cannot be started through Wine: its folder's path holds %2, which a Windows "
                          "path cannot hold; rename the folder without it.").arg(name, QString(QLatin1Char(character)));
}

QString no32BitWine(const QString &name)
{
    return QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use cannot run "
                          "32-bit programs (package wine32).").arg(name);
}

// One `wine start`, from its spawn to its end. Its life, and the time each step counts from:
//   Starting  spawned; `wine start` has until startDeadline, counted from the spawn.
//   Started   it returned 0: the program runs, as far as Wine can tell ("running" is reported;
//             the launcher's next step counts from here).
//   Failed    it returned another status, ended by a signal, or met the deadline (then it is
//             killed, and reaped once it has gone).
class WineStart final : public QObject
{
public:
    WineStart(pid_t pid, const QByteArray &name, int startDeadlineMs, Programs::Running running,
              Programs::Failed failed, QObject *parent)
        : QObject(parent), m_pid(pid), m_name(name), m_running(std::move(running)), m_failed(std::move(failed))
    {
        // A pidfd turns readable when the process ends; where the kernel has none, look now and then.
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (m_pidfd >= 0) {
            m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &WineStart::reap);
        } else {
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, &WineStart::reap);
            m_poll->start(5);
        }
        m_startDeadline = new QTimer(this);
        m_startDeadline->setSingleShot(true);
        connect(m_startDeadline, &QTimer::timeout, this, [this, startDeadlineMs] {
            // The whole start, not `wine start` alone: what it has started so far runs in the
            // group it leads and could still complete the start after the launcher said it did not.
            ::kill(-m_pid, SIGKILL);
            fail(QStringLiteral("Wine did not start %1 within %2 seconds.")
                     .arg(displayName(), QString::number(startDeadlineMs / 1000.0)));
        });
        m_startDeadline->start(startDeadlineMs);
    }
    ~WineStart() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    enum class State { Starting, Started, Failed };

    QString displayName() const { return QFile::decodeName(m_name); }

    void reap()
    {
        int status = 0;
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == 0 || (result < 0 && errno == EINTR))
            return;
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_poll)
            m_poll->stop();
        m_startDeadline->stop();
        if (m_state == State::Starting) {
            if (result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                m_state = State::Started;
                report(std::move(m_running));
            } else {
                const QString how = result < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                    : WIFEXITED(status) ? QStringLiteral("status %1").arg(WEXITSTATUS(status))
                                        : QStringLiteral("signal %1").arg(WTERMSIG(status));
                fail(QStringLiteral("Wine could not start %1 (%2).").arg(displayName(), how));
            }
        }
        deleteLater();
    }

    void fail(const QString &reason)
    {
        m_state = State::Failed;
        report([failed = std::move(m_failed), reason] { failed(reason); });
    }
    // From the event loop, in the long-lived parent: a report may open a modal box, in whose
    // loop this watcher ends.
    void report(std::function<void()> call) { QTimer::singleShot(0, parent(), std::move(call)); }

    State m_state = State::Starting;
    pid_t m_pid;
    int m_pidfd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_startDeadline;
    QByteArray m_name;
    Programs::Running m_running;
    Programs::Failed m_failed;
};
} // namespace

struct WineStarts::Prepared
{
    Wine::Command command; // argv[0]: the Wine found, as an absolute path
    QByteArray program;    // the program's absolute path
    QString name;          // its file name, for the player
};

std::optional<QString> WineStarts::prepare(const QString &path, bool bits32, Prepared &prepared) const
{
    prepared.program = NativePath::absolute(QFile::encodeName(path));
    if (prepared.program.isEmpty())
        return QString();
    prepared.name = QFile::decodeName(prepared.program.mid(prepared.program.lastIndexOf('/') + 1));
    prepared.command = Wine::commandFor(prepared.program, m_environment);
    const QByteArray wine =
        Wine::locate(prepared.command.argv.first(), Wine::valueOf(prepared.command.environment, "PATH"));
    if (wine.isEmpty())
        return needsWine(prepared.name);
    if (bits32 && !Wine::runs32BitPrograms(wine))
        return no32BitWine(prepared.name);
    if (const char character = Wine::notInWindowsPaths(prepared.program))
        return notInWindowsPath(prepared.name, character);
    // Found from the launcher's folder but run from the program's own: a relative name (a
    // relative WINE, "." or an empty entry in PATH) would name another file there.
    prepared.command.argv.first() = NativePath::absolute(wine);
    if (prepared.command.argv.first().isEmpty())
        return needsWine(prepared.name);
    return std::nullopt;
}

std::optional<QString> WineStarts::check(const QString &path, bool bits32) const
{
    Prepared prepared;
    return prepare(path, bits32, prepared);
}

void WineStarts::start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed)
{
    Prepared prepared;
    if (const std::optional<QString> reason = prepare(path, bits32, prepared)) {
        failed(*reason);
        return;
    }
    SpawnRequest request;
    request.argv = prepared.command.argv;
    request.folder = prepared.command.folder;
    request.quiet = true; // Wine hands inherited descriptors on to the program for its whole life
    request.environment = &prepared.command.environment;
    pid_t pid = 0;
    if (const int error = spawnDetached(request, &pid); error != 0) {
        failed(QStringLiteral("Wine could not be run for %1 (%2).")
                   .arg(prepared.name, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    new WineStart(pid, prepared.program.mid(prepared.program.lastIndexOf('/') + 1), m_limitMs, std::move(running),
                  std::move(failed), this);
}
