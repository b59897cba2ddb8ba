#include "gui/launcher.h"

#include "gui/helpdialog.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"
#include "desktop/windowregistry.h"
#include "gui/windownames.h"
#include "platform/platform.h"
#include "setting/versionsetting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

Launcher::Launcher(Platform &platform, WindowRegistry &windows)
    : m_platform(platform), m_windows(windows), m_choice(platform.info().directory)
{
    windows.add<LaunchPrompt>(WindowNames::prompt,
                              [this] { return new LaunchPrompt(m_platform, m_windows, m_choice); });
    windows.add<VersionSelection>(WindowNames::selection,
                                  [this] { return new VersionSelection(m_platform, m_windows, m_choice); });
    windows.add<HelpDialog>(WindowNames::help, [this] {
        // Kept above the prompt and out of the taskbar, as a dialog of the prompt.
        const bool prompt = m_windows.isLoaded(WindowNames::prompt);
        return new HelpDialog(m_platform, m_windows, m_choice, prompt ? m_windows.window(WindowNames::prompt) : nullptr);
    });
    connect(&m_choice, &StoredChoice::changed, this, &Launcher::followInHelpBoxes);
}

void Launcher::followInHelpBoxes(const QString &version)
{
    // A known family ticks its box, in a dialog made (hidden) for it if none is open.
    if (version == VersionSetting::win9x)
        m_windows.window(WindowNames::help)->setCheck1(true);
    else if (version == VersionSetting::winNt)
        m_windows.window(WindowNames::help)->setCheck2(true);
}

void Launcher::start()
{
    // The first window the player sees, the prompt or on a first run the welcome box, is drawn
    // before anything is brought up for the launch.
    QCoreApplication::instance()->installEventFilter(this);
    m_platform.guard([this] { m_windows.window(WindowNames::prompt)->showAtStart(); });
}

bool Launcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued: the frame being painted reaches the screen first.
        QTimer::singleShot(0, this, [this] {
            if (m_windows.isLoaded(WindowNames::prompt))
                m_platform.guard([this] { m_windows.window(WindowNames::prompt)->warmUp(); });
        });
    }
    return QObject::eventFilter(watched, event);
}
