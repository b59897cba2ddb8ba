#pragma once

class Platform;

// Puts the three windows in the platform's registry and starts at the launch prompt.
namespace Launcher {

void registerWindows(Platform &platform);
// Creates the prompt, runs its load step and shows it unless a first run took over.
void start(Platform &platform);

} // namespace Launcher
