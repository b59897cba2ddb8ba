#pragma once
// What each system's half of SettingPlace gives the save that both share.
#include <QString>

class PlatformError;

namespace SettingPlace::Detail {

// Where the system keeps the player's own copy of the setting at `path`; empty where it keeps none.
QString playersCopy(const QString &path);

// Whether `failure`, met saving at `path`, is its folder refusing the player, so that the choice
// goes to the player's own copy.
bool refusesThePlayer(const QString &path, const PlatformError &failure);

} // namespace SettingPlace::Detail
