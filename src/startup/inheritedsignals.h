#pragma once
// Signal dispositions survive exec, so the launcher may inherit ones it cannot work with: a
// parent that ignores SIGCHLD has the kernel reap every child at once, and the exit status of
// `wine start` is lost.
#include <QtGlobal>

namespace InheritedSignals {

// Gives the signals the launcher relies on their default handling.
#ifdef Q_OS_WIN
inline void reset() {}
#else
void reset();
#endif

} // namespace InheritedSignals
