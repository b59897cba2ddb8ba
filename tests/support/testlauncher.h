#pragma once
// A launcher in a temporary game folder, with message boxes and program starts recorded.
#include "desktop/placement.h"
#include "desktop/windowregistry.h"
#include "gui/launcher.h"
#include "gui/windownames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "support/recorders.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class LaunchPrompt;
class QWidget;

class TestLauncher
{
public:
    TestLauncher();
    ~TestLauncher();

    QString directory() const { return m_dir.path(); }
    QString settingsPath() const;
    // Where the launcher starts minimizer 1 (95/98/Me) or 2 (2000/NT/XP), and the game.
    QString minimizer(int n) const { return GameFolder::minimizer(m_dir.path(), n); }
    QString game() const { return GameFolder::game(m_dir.path()); }
    void writeSettings(const QByteArray &bytes);
    // Where the launcher keeps the choice for this game folder when the folder refuses the
    // player: under the player's configuration folder, one of this launcher's own
    // (XDG_CONFIG_HOME, set while it lives), by the folder's path with its links resolved.
    QString playersPlace() const { return m_config.dir.path(); }
    QString playersCopy() const;
    std::optional<QByteArray> settingsBytes() const;

    // Runs the start-up as the real program does.
    void start();
    LaunchPrompt *prompt();
    // The window if it is loaded and not closing, without creating it.
    template<class W>
    W *loaded(const WindowKey<W> &key)
    {
        return windows.isLoaded(key) ? windows.window(key) : nullptr;
    }

    struct OwnConfig
    {
        OwnConfig();
        ~OwnConfig();
        QTemporaryDir dir;
        std::optional<QByteArray> before;
    } m_config;
    QTemporaryDir m_dir;
    Placement placement;
    WindowRegistry windows{placement};
    RecordingMessageBoxes messages;
    RecordingPrograms programs;
    std::optional<int> exitStatus;
    Platform platform;
    Launcher launcher;
};

// The names of the visible top-level windows, joined by ", "; empty when none is visible.
QString visibleWindows();
