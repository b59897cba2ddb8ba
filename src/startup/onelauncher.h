#pragma once
// One launcher per game folder. The first to start holds a lock in the player's runtime
// folder, keyed by the game folder (which may be read-only); a later one asks the first to
// come to the front and ends. The system lets go of the lock when its holder ends, however it
// ends, so a lock is never left stale.
#include <QByteArray>
#include <QObject>

class QSocketNotifier;

class OneLauncherPerFolder final : public QObject
{
public:
    // `folder` tells the game folder apart from every other; empty: it cannot be told, and
    // the launcher runs unclaimed.
    explicit OneLauncherPerFolder(const QByteArray &folder);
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

    int m_lock = -1;
    QByteArray m_socketPath;
    int m_listener = -1;
    QSocketNotifier *m_requests = nullptr;
#endif
};
