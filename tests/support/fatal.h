#pragma once
#include <QString>

#include <functional>

// Runs `call` in a child process and returns the message of the fatal error it ended in, or
// a null string when it returned. For faults that abort the launcher on purpose.
QString fatalMessageOf(const std::function<void()> &call);
