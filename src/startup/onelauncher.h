#pragma once
// One launcher per game folder. The first to start holds a lock keyed by the game folder
// (which may be read-only); a later one asks the first to come to the front and ends. The
// system lets go of the lock when its holder ends, however it ends.
// - On Linux the lock is an flock() on the game folder itself, which every launcher that sees
//   the folder sees, whatever its runtime folder (a sandbox's, a private mount namespace's);
//   the request to come forward goes through a socket in the player's runtime folder. Nothing
//   of it outlasts its holder but the socket's file, which the next holder takes over.
// - On Windows it is a file in the player's temporary folder that only its holder has open for
//   writing, holding that holder's process id and start time, by which a later start finds
//   its windows: an id that names no process, or a later one that the system gave the same
//   id, is a holder that has ended.
// - The Linux build and the Windows build under Wine in one folder see each other through a
//   lock on a byte of the Windows build's own `orvalet.exe`, past its end: Wine holds a
//   Windows lock as a POSIX lock on the file, which the Linux build's meets. Where the Linux
//   build may not write that file, it sees a Windows build's lock but holds none of its own.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

class OneLauncherPerFolder final : public QObject
{
public:
    enum class Claim {
        // This launcher now holds the folder, or no lock can be had at all (the player is
        // never kept out).
        Held,
        // Another launcher holds it and has been asked to come to the front.
        AskedForward,
        // Another launcher holds it and cannot be asked (it listens in another runtime
        // folder, or it does not answer): the player is told, by `heldElsewhere`.
        HeldUnreached,
    };
    static inline const QString heldElsewhere =
        QStringLiteral("Zelk Orvalet already runs for this game folder, and its window could not be brought "
                       "to the front from here.");

    // `folder` tells the game folder apart from every other; empty: it cannot be told, and
    // the launcher runs unclaimed. The working folder is the game folder.
#ifdef Q_OS_WIN
    // A later launcher brings this one's windows forward itself, through the system.
    explicit OneLauncherPerFolder(const QByteArray &folder);
#else
    // `comeForward` brings this launcher's windows to the front when a later one asks.
    OneLauncherPerFolder(const QByteArray &folder, std::function<void()> comeForward);
#endif
    ~OneLauncherPerFolder() override;

    // Takes the folder, or asks its holder forward. A holder that ends meanwhile leaves the
    // folder to this launcher; one that cannot be asked is given a second to answer.
    Claim claim();
    // Lets go of the folder, for a launcher that leaves without running its destructors.
    void release();

private:
    QByteArray m_key;
#ifdef Q_OS_WIN
    void *m_lock = nullptr; // the lock file's handle, opened for this launcher alone
    void *m_acrossBuilds = nullptr; // the launcher's own file, with its byte locked
#else
    enum class Lock { Taken, Held, None };
    Lock lock();
    Lock lockAcrossBuilds();
    void listen();

    std::function<void()> m_comeForward;
    int m_lock = -1;
    int m_acrossBuilds = -1;
    QByteArray m_socketPath;
    int m_listener = -1;
    QSocketNotifier *m_requests = nullptr;
#endif
};
