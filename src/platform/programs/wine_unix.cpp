#include "platform/programs/wine.h"

#include "platform/nativepath.h"
#include "platform/programs/spawn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

} // namespace Wine

namespace {
// Wine names each program's process after its file; the system keeps the first 15 bytes.
constexpr int commLength = 15;
// How long a program may take to be seen running once `wine start` has returned, and how
// long it must then live on: where Wine cannot run it, its process dies within milliseconds.
constexpr int seenWithinMs = 1000;
constexpr int settleMs = 500;
constexpr int lookEveryMs = 20;

// The live Wine processes of this user named `name` that run in `prefix` (null: Wine's default).
QSet<pid_t> wineProcessesNamed(const QByteArray &name, const QByteArray &prefix)
{
    QSet<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    const QByteArray comm = name.left(commLength);
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const QByteArray dir = QByteArray("/proc/") + entry->d_name;
        struct stat s;
        if (::stat(dir.constData(), &s) != 0 || s.st_uid != ::geteuid())
            continue;
        QFile statFile(QString::fromLatin1(dir + "/stat"));
        if (!statFile.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state …": a program that has already ended is Z or X.
        const QByteArray stat = statFile.readAll();
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        const QByteArray state = stat.mid(close + 2, 1);
        if (open < 0 || stat.mid(open + 1, close - open - 1) != comm || state == "Z" || state == "X")
            continue;
        char exe[PATH_MAX];
        const ssize_t n = ::readlink((dir + "/exe").constData(), exe, sizeof exe - 1);
        if (n <= 0)
            continue;
        const QByteArray loader(exe, n);
        if (!loader.mid(loader.lastIndexOf('/') + 1).startsWith("wine"))
            continue;
        QFile environFile(QString::fromLatin1(dir + "/environ"));
        if (environFile.open(QIODevice::ReadOnly)
            && Wine::valueOf(environFile.readAll().split('\0'), "WINEPREFIX") == prefix)
            found.insert(pid_t(pid));
    }
    ::closedir(proc);
    return found;
}

QByteArrayList launcherEnvironment()
{
    QByteArrayList result;
    for (char **entry = environ; *entry; ++entry)
        result << QByteArray(*entry);
    return result;
}

QString needsWine(const QString &name)
{
    return QStringLiteral("%1 is a Windows program; starting it needs Wine (packages wine, and wine32 "
                          "for 32-bit programs), or set WINE.").arg(name);
}

// One `wine start`, from its spawn until the program runs or the start has failed.
class WineStart final : public QObject
{
public:
    WineStart(pid_t pid, const QByteArray &name, const QByteArray &prefix, bool bits32, int limitMs,
              Programs::Running running, Programs::Failed failed, QObject *parent)
        : QObject(parent), m_pid(pid), m_name(name), m_prefix(prefix), m_bits32(bits32),
          m_running(std::move(running)), m_failed(std::move(failed))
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
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        connect(m_limit, &QTimer::timeout, this, [this, limitMs] {
            ::kill(m_pid, SIGKILL);
            fail(QStringLiteral("Wine did not start %1 within %2 seconds.")
                     .arg(displayName(), QString::number(limitMs / 1000.0)));
        });
        m_limit->start(limitMs);
    }
    ~WineStart() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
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
        m_limit->stop();
        if (m_done) {
            deleteLater();
            return;
        }
        if (result < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const QString how = result < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                : WIFEXITED(status) ? QStringLiteral("status %1").arg(WEXITSTATUS(status))
                                    : QStringLiteral("signal %1").arg(WTERMSIG(status));
            fail(QStringLiteral("Wine could not start %1 (%2).").arg(displayName(), how));
            deleteLater();
            return;
        }
        m_returned.start();
        lookForProgram();
    }

    // `wine start` returns 0 also where nothing runs (a 32-bit program and a Wine without its
    // 32-bit part: the process starts and dies at once), so the program must be seen, and
    // seen to live on. It counts as running from the first sight, so that the steps keep
    // counting from the return of `wine start`. One already running in the prefix counts: a
    // program that allows one instance ends its second at once.
    void lookForProgram()
    {
        const bool live = !wineProcessesNamed(m_name, m_prefix).isEmpty();
        if (live && !m_seen) {
            m_seen = true;
            report(std::move(m_running));
        }
        if (m_seen && !live) {
            fail(notRunning());
        } else if (m_returned.elapsed() < (m_seen ? settleMs : seenWithinMs)) {
            QTimer::singleShot(lookEveryMs, this, &WineStart::lookForProgram);
            return;
        } else if (!m_seen) {
            fail(notRunning());
        }
        deleteLater();
    }
    QString notRunning() const
    {
        return m_bits32 ? QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use "
                                         "cannot run 32-bit programs (package wine32).").arg(displayName())
                        : QStringLiteral("%1 did not start in Wine.").arg(displayName());
    }

    void fail(const QString &reason)
    {
        report([failed = std::move(m_failed), reason] { failed(reason); });
    }
    // From the event loop, in the long-lived parent: a report may open a modal box, in whose
    // loop this watcher ends.
    void report(std::function<void()> call)
    {
        m_done = true;
        QTimer::singleShot(0, parent(), std::move(call));
    }

    pid_t m_pid;
    int m_pidfd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_limit;
    QByteArray m_name;
    QByteArray m_prefix;
    bool m_bits32;
    Programs::Running m_running;
    Programs::Failed m_failed;
    QElapsedTimer m_returned;
    bool m_seen = false;
    bool m_done = false;
};
} // namespace

void WineStarts::start(const QString &path, bool bits32, Programs::Running running, Programs::Failed failed)
{
    const QByteArray program = NativePath::absolute(QFile::encodeName(path));
    if (program.isEmpty()) {
        failed(QString());
        return;
    }
    const Wine::Command command = Wine::commandFor(program, launcherEnvironment());
    const QByteArray name = program.mid(program.lastIndexOf('/') + 1);
    const QByteArray prefix = Wine::valueOf(command.environment, "WINEPREFIX");

    SpawnRequest request;
    request.argv = command.argv;
    request.folder = command.folder;
    request.searchPath = true;
    request.quiet = true; // Wine hands inherited descriptors on to the program for its whole life
    request.environment = &command.environment;
    pid_t pid = 0;
    if (spawnDetached(request, &pid) != 0) {
        failed(needsWine(QFile::decodeName(name)));
        return;
    }
    new WineStart(pid, name, prefix, bits32, m_limitMs, std::move(running), std::move(failed), this);
}
