#pragma once
// The player's home as Wine finds it: HOME where it is set, else the password database's
// entry for the user the launcher runs as. A launcher started by a service or `env -i` has no
// HOME, and Wine would still put its prefix under the database's home.
#include <QByteArray>

namespace HomeFolder {

// From `homeVariable`, HOME's value as given (empty where unset or empty).
QByteArray of(const QByteArray &homeVariable);

// From this process's own environment.
QByteArray current();

} // namespace HomeFolder
