// Where the notice looks for the session bus, from the address as desktops and dbus-launch
// export it; the talk to the bus itself is tested on a bus of the test's own (tst_endtoend).
#include "startup/sessionnotice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {
QStringList described(const std::vector<SessionNotice::BusSocket> &sockets)
{
    QStringList all;
    for (const SessionNotice::BusSocket &socket : sockets)
        all << (socket.abstract ? QStringLiteral("abstract ") : QStringLiteral("path ")) + QString::fromStdString(socket.name);
    return all;
}
} // namespace

class TestSessionNotice : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_runtime;

private slots:
    // Each case starts from a runtime folder of its own with nothing in it.
    void init() { m_runtime.emplace(); }

    void theBusNamedByTheAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QStringList>("sockets");
        QTest::newRow("systemd's socket in the runtime folder")
            << QByteArray("unix:path=/run/user/1000/bus") << QStringList{"path /run/user/1000/bus"};
        QTest::newRow("dbus-launch's abstract socket, with the bus's id after it")
            << QByteArray("unix:abstract=/tmp/dbus-Xq3,guid=0123abcd") << QStringList{"abstract /tmp/dbus-Xq3"};
        QTest::newRow("a path with escaped characters: undone")
            << QByteArray("unix:path=/tmp/my%20bus%2cone") << QStringList{"path /tmp/my bus,one"};
        QTest::newRow("several addresses: the unix ones, in order")
            << QByteArray("tcp:host=localhost,port=1234;unix:path=/a;unix:abstract=b")
            << QStringList{"path /a", "abstract b"};
        QTest::newRow("no unix socket named: none, not the runtime folder's")
            << QByteArray("tcp:host=localhost,port=1234") << QStringList();
        QTest::newRow("a bus turned off: none") << QByteArray("disabled:") << QStringList();
    }
    void theBusNamedByTheAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(QStringList, sockets);
        QCOMPARE(described(SessionNotice::sessionBus(address.constData(), "/run/user/1000")), sockets);
    }

    void withoutAnAddressTheRuntimeFoldersBusWhereItIsASocket()
    {
        const QByteArray folder = QFile::encodeName(m_runtime->path());
        QCOMPARE(described(SessionNotice::sessionBus(nullptr, folder.constData())), QStringList());
        QCOMPARE(described(SessionNotice::sessionBus("", folder.constData())), QStringList());
        QFile plain(m_runtime->filePath(QStringLiteral("bus")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(described(SessionNotice::sessionBus(nullptr, folder.constData())), QStringList()); // a file is no bus
        QVERIFY(plain.remove());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const QByteArray path = folder + "/bus";
        QVERIFY(size_t(path.size()) < sizeof at.sun_path);
        std::memcpy(at.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
        ::close(fd);
        QCOMPARE(described(SessionNotice::sessionBus(nullptr, folder.constData())),
                 QStringList{QStringLiteral("path ") + QString::fromLocal8Bit(path)});
        QCOMPARE(described(SessionNotice::sessionBus(nullptr, nullptr)), QStringList());
    }

    void aBusThatIsNotThereOrNeverAnswersIsWaitedOnNoLongerThanAsked_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no socket at the address: at once") << false;
        QTest::newRow("a socket that takes the connection and never answers: until the wait is up") << true;
    }
    void aBusThatIsNotThereOrNeverAnswersIsWaitedOnNoLongerThanAsked()
    {
        QFETCH(bool, listening);
        const QByteArray path = QFile::encodeName(m_runtime->filePath(QStringLiteral("bus")));
        int fd = -1;
        if (listening) {
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            std::memcpy(at.sun_path, path.constData(), size_t(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
            QCOMPARE(::listen(fd, 4), 0);
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
        QElapsedTimer took;
        took.start();
        QVERIFY(!SessionNotice::show("summary", "body", std::chrono::milliseconds(500)));
        const qint64 ms = took.elapsed();
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(listening ? ms >= 450 && ms < 2500 : ms < 450, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
};

QTEST_GUILESS_MAIN(TestSessionNotice)
#include "tst_sessionnotice.moc"
