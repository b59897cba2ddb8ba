// One launcher per game folder: what a second start does when the first cannot answer at once.
#include "startup/onelauncher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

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

class TestOneLauncher : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_runtime;
    std::optional<OneLauncherPerFolder> m_holder;
    QByteArray m_socket;

private slots:
    // Each test starts with a private runtime folder in which a first launcher holds the folder
    // "game"; its socket is taken over by the test, which answers for it.
    void init()
    {
        m_runtime.emplace();
        QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        m_holder.emplace("game", [] {});
        QVERIFY(m_holder->claim());
        const QStringList sockets = QDir(m_runtime->path()).entryList({QStringLiteral("*.sock")}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        m_socket = QFile::encodeName(m_runtime->filePath(sockets.first()));
    }
    void cleanup()
    {
        m_holder.reset();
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

        // The second start, in a thread of its own, so that a start that hangs fails the test.
        std::atomic<bool> done{false}, claimed{true};
        std::thread([&done, &claimed] {
            OneLauncherPerFolder second("game", [] {});
            claimed = second.claim();
            done = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!claimed);
        if (late.joinable()) {
            late.join();
            QVERIFY2(asked, "the first launcher was never asked to come forward");
        }
        for (int waiting : queued)
            ::close(waiting);
        ::close(listener);
    }

    void aFolderThatCannotBeToldApartIsNeverLockedOut()
    {
        OneLauncherPerFolder unknown{QByteArray(), [] {}};
        QVERIFY(unknown.claim());
        OneLauncherPerFolder another{QByteArray(), [] {}};
        QVERIFY(another.claim());
    }
};

QTEST_GUILESS_MAIN(TestOneLauncher)
#include "tst_onelauncher.moc"
