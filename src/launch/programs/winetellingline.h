#pragma once
// Why Wine failed, in its own words, from what it printed on standard error.
#include <QByteArray>
#include <QString>

namespace Wine {

// The line of what Wine printed on standard error that says why it failed: its first "wine: "
// line other than its notices of a set-up, else the last line; empty where it printed nothing.
QString tellingLine(const QByteArray &printed);

} // namespace Wine
