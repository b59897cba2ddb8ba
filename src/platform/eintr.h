#pragma once
// System calls that a signal may interrupt. A signal the launcher did not ask for (a handler a
// library installs, a debugger, a stop and continue) is no failure of the call: it is made
// again, and never counted as one of a caller's tries.
#include <cerrno>

// `call()` until it ends other than with -1 and EINTR; its result, errno as it left it. Not for
// close(): Linux has let the descriptor go even when close() says EINTR, and another thread may
// already hold its number.
template <typename Call>
auto retryOnEintr(Call call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}
