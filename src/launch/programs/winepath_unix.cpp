#include "launch/programs/winepath.h"

#include <cstring>

namespace Wine {

char notInWindowsPaths(const QByteArray &path)
{
    // Those with which `wine start /unix` was seen to fail; a colon passes.
    for (const char c : path) {
        if ((c > '\0' && c < ' ') || (c != '\0' && std::strchr("\"*?<>|\\", c)))
            return c;
    }
    return 0;
}

} // namespace Wine
