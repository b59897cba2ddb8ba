/*
 * Restores SIGCHLD's default handling with zeroed flags, so SA_NOCLDWAIT cannot discard children's
 * exit statuses.
 */
#include "startup/inheritedsignals.h"

#include <csignal>

namespace InheritedSignals {

void reset()
{
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

} // namespace InheritedSignals
