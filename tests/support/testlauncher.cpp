#include "support/testlauncher.h"

#include "desktop/fonts.h"
#include "setting/versionsetting.h"
#include "gui/launchprompt.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <utility>

TestLauncher::TestLauncher()
    : platform(AppInfo::forDirectory(m_dir.path()), messages, programs,
               [this](int status) {
                   windows.closeAll();
                   exitStatus = status;
               }),
      launcher(platform, windows)
{
    // As main() does before any window; a test without a GUI application has no fonts to add to.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        Fonts::addShipped();
}

TestLauncher::~TestLauncher()
{
    windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TestLauncher::OwnConfig::OwnConfig()
{
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
}

TestLauncher::OwnConfig::~OwnConfig()
{
    if (before)
        qputenv("XDG_CONFIG_HOME", *before);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TestLauncher::playersCopy() const
{
    // The resolved path brings its own leading slash: game folder /tmp/a with configuration folder
    // /cfg gives /cfg/zelk-orvalet/tmp/a/winver.zlk.
    return m_config.dir.path() + QStringLiteral("/zelk-orvalet") + QFileInfo(m_dir.path()).canonicalFilePath()
        + QStringLiteral("/winver.zlk");
}

QString TestLauncher::settingsPath() const
{
    return VersionSetting::path(m_dir.path());
}

void TestLauncher::writeSettings(const QByteArray &bytes)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test's settings file");
}

std::optional<QByteArray> TestLauncher::settingsBytes() const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void TestLauncher::start()
{
    launcher.start();
}

LaunchPrompt *TestLauncher::prompt()
{
    return loaded(WindowNames::prompt);
}

QString visibleWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    }
    return names.join(QStringLiteral(", "));
}
