#pragma once
// The three windows' names, each bound to its class: the one place a name is written.
#include "desktop/windowregistry.h"

class HelpDialog;
class LaunchPrompt;
class VersionSelection;

namespace WindowNames {

inline const WindowKey<LaunchPrompt> prompt{QStringLiteral("main")};
inline const WindowKey<VersionSelection> selection{QStringLiteral("selectwinver")};
inline const WindowKey<HelpDialog> help{QStringLiteral("frmAbout")};

} // namespace WindowNames
