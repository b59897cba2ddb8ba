#pragma once
// What a launcher does when a later one in its game folder asks it to come to the front (on
// Linux; on Windows the later one moves the windows itself, through the system).

namespace FrontWindows {

// Every window to the front, each dialog above its owner and a box the player must answer on
// top; the topmost one takes the keyboard.
void comeForward();

} // namespace FrontWindows
