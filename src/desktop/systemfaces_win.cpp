#include "desktop/systemfaces.h"

// Qt's Windows font database links the system's faces for other scripts by itself.
QList<SystemFaces::Face> SystemFaces::covering(const QList<char32_t> &)
{
    return {};
}
