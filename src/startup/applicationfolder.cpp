#include "startup/applicationfolder_p.h"

#include "platform/platformerror.h"

namespace ApplicationFolder::Detail {

void notFound(const QString &why)
{
    throw PlatformError(QStringLiteral("The launcher's own folder could not be found: %1").arg(why));
}

} // namespace ApplicationFolder::Detail
