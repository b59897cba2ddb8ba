#pragma once
// One launcher per game folder. The first to start holds a lock keyed by the game folder
// (which may be read-only); a later one asks the first to come to the front and ends. The
// system lets go of the lock when its holder ends, however it ends.
// - On Linux the lock is an flock() in the player's runtime folder; nothing of it outlasts its
//   holder but its files, which the next holder takes over: it is never left stale.
// - On Windows it is a file in the player's temporary folder that only its holder has open for
//   writing, holding that holder's process id, by which a later start finds its windows. The
//   file stays, with the last holder's id in it: a start that meets it as its holder ends, or
//   before a new holder has written its own id, reads that stale id and ends, bringing no
//   running launcher forward.
#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;

class OneLauncherPerFolder final : public QObject
{
public:
    // `folder` tells the game folder apart from every other; empty: it cannot be told, and
    // the launcher runs unclaimed.
#ifdef Q_OS_WIN
    // A later launcher brings this one's windows forward itself, through the system.
    explicit OneLauncherPerFolder(const QByteArray &folder);
#else
    // `comeForward` brings this launcher's windows to the front when a later one asks.
    OneLauncherPerFolder(const QByteArray &folder, std::function<void()> comeForward);
#endif
    ~OneLauncherPerFolder() override;

    // True when this launcher now holds the folder, or when no lock can be had at all (the
    // player is never kept out); false when another launcher holds it and has been asked to
    // come to the front.
    bool claim();
    // Lets go of the folder, for a launcher that leaves without running its destructors.
    void release();

private:
    QByteArray m_key;
#ifdef Q_OS_WIN
    void *m_lock = nullptr; // the lock file's handle, opened for this launcher alone
#else
    void listen();
    void askHolderForward();

    std::function<void()> m_comeForward;
    int m_lock = -1;
    QByteArray m_socketPath;
    int m_listener = -1;
    QSocketNotifier *m_requests = nullptr;
#endif
};
