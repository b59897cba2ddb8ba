/*
 * Gives the registry a factory for each window, then opens the prompt through it.
 * registerWindows() has to come before start(), which looks the prompt up by its name.
 */
#include "windows/launcher.h"

#include "platform/platform.h"
#include "windows/helpdialog.h"
#include "windows/launchprompt.h"
#include "windows/versionselection.h"
#include "windows/windownames.h"

namespace Launcher {

void registerWindows(Platform &platform)
{
    WindowRegistry &windows = platform.windows();
    windows.add<LaunchPrompt>(WindowNames::prompt, [&platform] { return new LaunchPrompt(platform); });
    windows.add<VersionSelection>(WindowNames::selection,
                                  [&platform] { return new VersionSelection(platform); });
    windows.add<HelpDialog>(WindowNames::help, [&platform] {
        // Kept above the prompt and out of the taskbar, as a dialog of the prompt.
        WindowRegistry &windows = platform.windows();
        // window() would create a prompt that is not loaded, so isLoaded() is asked first; with
        // none, the dialog has no parent.
        const bool prompt = windows.isLoaded(WindowNames::prompt);
        return new HelpDialog(platform, prompt ? windows.window(WindowNames::prompt) : nullptr);
    });
}

void start(Platform &platform)
{
    platform.guard([&platform] {
        platform.windows().window(WindowNames::prompt)->showAtStart();
    });
}

} // namespace Launcher
