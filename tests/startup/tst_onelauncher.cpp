// One launcher per game folder: what a second start does when the first cannot answer at once,
// is ending, or listens where the second cannot reach it; on Windows, when the lock file names
// a process that is not the holder.
#include "startup/onelauncher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <QCryptographicHash>

#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
sockaddr_un addressOf(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// A socket of the test's own at `path`, listening with the shortest queue the system allows.
int listenAt(const QByteArray &path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    ::unlink(path.constData());
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 0) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}
} // namespace
#endif

Q_DECLARE_METATYPE(OneLauncherPerFolder::Claim)

class TestOneLauncher : public QObject
{
    Q_OBJECT

private:
#ifndef Q_OS_WIN
    std::optional<QTemporaryDir> m_runtime;
    std::optional<QTemporaryDir> m_game;
    QString m_startFolder;
    std::optional<OneLauncherPerFolder> m_holder;
    QByteArray m_socket;
#endif

#ifdef Q_OS_WIN
    // Where the launchers of the folder "game" meet.
    static QString lockFile()
    {
        return QDir::tempPath() + QStringLiteral("/orvalet-")
               + QString::fromLatin1(QCryptographicHash::hash("game", QCryptographicHash::Sha1).toHex().left(24))
               + QStringLiteral(".lock");
    }
#endif
    // A private runtime folder of its own, as the player's desktop or a sandbox gives one.
    static bool privateRuntime(QTemporaryDir &folder)
    {
        return folder.isValid()
               && QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A second launcher's claim in the same game folder, in a thread of its own, so that a
    // start that hangs fails the test; `whileWaiting` runs meanwhile on the test's thread.
    OneLauncherPerFolder::Claim secondClaim(const std::function<void()> &whileWaiting = {})
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto claim = std::make_shared<std::atomic<OneLauncherPerFolder::Claim>>(OneLauncherPerFolder::Claim::Held);
        QThread *thread = QThread::create([done, claim] {
#ifdef Q_OS_WIN
            OneLauncherPerFolder second("game");
#else
            OneLauncherPerFolder second("game", [] {});
#endif
            *claim = second.claim();
            *done = true;
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        if (whileWaiting)
            whileWaiting();
        if (!QTest::qWaitFor([&] { return bool(*done); }, 10000))
            qFatal("the second start hung");
        return *claim;
    }

private slots:
#ifdef Q_OS_WIN
    // Each test starts with no lock file for the folder "game" in the temporary folder; the
    // test plays its holder, with the file open for writing as a holder has it.
    void init()
    {
        QVERIFY(!QFile::exists(lockFile()) || QFile::remove(lockFile()));
    }
    void cleanup() { QFile::remove(lockFile()); }

    // The system gives a gone process's id to later ones: here the test's own, which started
    // at another time than the file says.
    void aLockFileNamingAnotherProcessIsNeverTrusted_data()
    {
        QTest::addColumn<bool>("sameStart"); // the process named started when the file says
        QTest::addColumn<int>("holdsForMs"); // -1: the holder never lets go
        QTest::addColumn<OneLauncherPerFolder::Claim>("expected");
        using Claim = OneLauncherPerFolder::Claim;
        QTest::newRow("a running holder is asked forward") << true << -1 << Claim::AskedForward;
        QTest::newRow("an id given again, its holder letting go: the folder is taken") << false << 300 << Claim::Held;
        QTest::newRow("an id given again, its holder never letting go: the player is told") << false << -1
                                                                                              << Claim::HeldUnreached;
    }
    void aLockFileNamingAnotherProcessIsNeverTrusted()
    {
        QFETCH(bool, sameStart);
        QFETCH(int, holdsForMs);
        QFETCH(OneLauncherPerFolder::Claim, expected);
        struct
        {
            DWORD pid;
            FILETIME started;
        } named = {GetCurrentProcessId(), {}};
        FILETIME exited, kernel, user;
        QVERIFY(GetProcessTimes(GetCurrentProcess(), &named.started, &exited, &kernel, &user));
        if (!sameStart)
            named.started.dwLowDateTime ^= 1;
        const std::wstring path = QDir::toNativeSeparators(lockFile()).toStdWString();
        HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        QVERIFY(holder != INVALID_HANDLE_VALUE);
        DWORD written = 0;
        QVERIFY(WriteFile(holder, &named, sizeof named, &written, nullptr) && written == sizeof named);

        const OneLauncherPerFolder::Claim second = secondClaim([&] {
            if (holdsForMs >= 0) {
                QTest::qWait(holdsForMs);
                CloseHandle(std::exchange(holder, INVALID_HANDLE_VALUE));
            }
        });
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        QCOMPARE(second, expected);
    }
#else
    // Each test starts in a game folder of its own, with a private runtime folder in which a
    // first launcher holds the folder "game"; its socket is taken over by the test, which
    // answers for it.
    void init()
    {
        m_runtime.emplace();
        QVERIFY(privateRuntime(*m_runtime));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        m_game.emplace();
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_game->path()));
        m_holder.emplace("game", [] {});
        QCOMPARE(m_holder->claim(), OneLauncherPerFolder::Claim::Held);
        const QStringList sockets = QDir(m_runtime->path()).entryList({QStringLiteral("*.sock")}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        m_socket = QFile::encodeName(m_runtime->filePath(sockets.first()));
    }
    void cleanup()
    {
        m_holder.reset();
        QDir::setCurrent(m_startFolder);
        m_game.reset();
        m_runtime.reset();
    }

    void aSecondStartNeverWaitsLongOnTheFirst_data()
    {
        QTest::addColumn<bool>("queueFull");    // the first takes no more requests
        QTest::addColumn<int>("listensAfterMs"); // the first has the lock but no socket yet; -1: it has one
        QTest::newRow("a first launcher whose queue of requests is full") << true << -1;
        QTest::newRow("a first launcher that has not begun to listen yet") << false << 200;
    }
    void aSecondStartNeverWaitsLongOnTheFirst()
    {
        QFETCH(bool, queueFull);
        QFETCH(int, listensAfterMs);
        int listener = -1;
        QList<int> queued;
        if (listensAfterMs < 0) {
            listener = listenAt(m_socket);
            QVERIFY(listener >= 0);
        } else {
            QCOMPARE(::unlink(m_socket.constData()), 0);
        }
        if (queueFull) {
            const sockaddr_un address = addressOf(m_socket);
            for (;;) {
                const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(waiting, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
                    QCOMPARE(errno, EAGAIN);
                    ::close(waiting);
                    break;
                }
                queued << waiting;
                QVERIFY(queued.size() < 100);
            }
        }
        std::atomic<bool> asked{false};
        std::thread late;
        if (listensAfterMs >= 0) {
            late = std::thread([&] {
                ::usleep(useconds_t(listensAfterMs) * 1000);
                const int own = listenAt(m_socket);
                const int request = own >= 0 ? ::accept(own, nullptr, nullptr) : -1;
                asked = request >= 0;
                ::close(request);
                ::close(own);
            });
        }

        QCOMPARE(secondClaim(), OneLauncherPerFolder::Claim::AskedForward);
        if (late.joinable()) {
            late.join();
            QVERIFY2(asked, "the first launcher was never asked to come forward");
        }
        for (int waiting : queued)
            ::close(waiting);
        ::close(listener);
    }


    // The first launcher has taken its socket away and lets go of the folder a moment later,
    // as a launcher at its end does, just after the second found the folder held.
    void aSecondStartAsTheFirstEndsTakesTheFolder()
    {
        QCOMPARE(::unlink(m_socket.constData()), 0);
        const OneLauncherPerFolder::Claim second = secondClaim([this] {
            QTest::qWait(300);
            m_holder.reset();
        });
        QCOMPARE(second, OneLauncherPerFolder::Claim::Held);
    }

    void aSecondStartWithAnotherRuntimeFolderLeavesTheFolderToTheFirst()
    {
        QTemporaryDir sandbox;
        QVERIFY(privateRuntime(sandbox));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sandbox.path()));
        QCOMPARE(secondClaim(), OneLauncherPerFolder::Claim::HeldUnreached);
        // It never listened there: a third start in the sandbox meets the folder held, too.
        QVERIFY(QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
#endif

    void aFolderThatCannotBeToldApartIsNeverLockedOut()
    {
#ifdef Q_OS_WIN
        OneLauncherPerFolder unknown{QByteArray()}, another{QByteArray()};
#else
        OneLauncherPerFolder unknown{QByteArray(), [] {}}, another{QByteArray(), [] {}};
#endif
        QCOMPARE(unknown.claim(), OneLauncherPerFolder::Claim::Held);
        QCOMPARE(another.claim(), OneLauncherPerFolder::Claim::Held);
    }
};

QTEST_GUILESS_MAIN(TestOneLauncher)
#include "tst_onelauncher.moc"
