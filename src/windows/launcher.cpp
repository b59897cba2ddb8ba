#include "windows/launcher.h"

#include "platform/platform.h"
#include "windows/helpdialog.h"
#include "windows/launchprompt.h"
#include "windows/versionselection.h"

namespace Launcher {

void registerWindows(Platform &platform)
{
    WindowRegistry &windows = platform.windows();
    windows.add<LaunchPrompt>(QStringLiteral("main"),
                              [&platform] { return new LaunchPrompt(platform); });
    windows.add<VersionSelection>(QStringLiteral("selectwinver"),
                                  [&platform] { return new VersionSelection(platform); });
    windows.add<HelpDialog>(QStringLiteral("frmAbout"), [&platform] {
        // Kept above the prompt and out of the taskbar, as a dialog of the prompt.
        WindowRegistry &windows = platform.windows();
        const QString prompt = QStringLiteral("main");
        return new HelpDialog(platform, windows.isLoaded(prompt) ? windows.window(prompt) : nullptr);
    });
}

void start(Platform &platform)
{
    platform.guard([&platform] {
        platform.windows().window<LaunchPrompt>(QStringLiteral("main"))->showAtStart();
    });
}

} // namespace Launcher
