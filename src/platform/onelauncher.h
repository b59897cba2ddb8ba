#pragma once
// One launcher per game folder. The first to start holds a lock in the player's runtime
// folder, keyed by the game folder (which may be read-only); a later one asks the first to
// come to the front and ends.
#include <QByteArray>
#include <QObject>

#include <memory>

class QLockFile;
class QSocketNotifier;

class OneLauncherPerFolder final : public QObject
{
public:
    // `folder` tells the game folder apart from every other.
    explicit OneLauncherPerFolder(const QByteArray &folder);
    ~OneLauncherPerFolder() override;

    // True when this launcher now holds the folder, or when no lock can be had at all (the
    // player is never kept out); false when another launcher holds it and has been asked to
    // come to the front.
    bool claim();
    // Lets go of the folder, for a launcher that leaves without running its destructors.
    void release();

private:
    void listen();
    void askHolderForward();

    QByteArray m_key;
    std::unique_ptr<QLockFile> m_lock;
    QByteArray m_socketPath;
    int m_listener = -1;
    QSocketNotifier *m_requests = nullptr;
};
