#pragma once
// What both systems' ApplicationFolder halves share.
#include <QString>

namespace ApplicationFolder::Detail {

// Throws the PlatformError that says the launcher's folder could not be found, and `why`.
[[noreturn]] void notFound(const QString &why);

} // namespace ApplicationFolder::Detail
