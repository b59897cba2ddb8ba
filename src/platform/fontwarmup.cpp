#include "platform/fontwarmup.h"

#ifdef ORVALET_FONTCONFIG
#include "platform/applicationfolder.h"
#include "platform/platformerror.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <thread>
#include <unistd.h>
#endif

namespace FontWarmUp {

void startUnlessReadable(const QString &file)
{
#ifdef ORVALET_FONTCONFIG
    QByteArray path;
    try {
        path = ApplicationFolder::locate() + QFile::encodeName(file);
    } catch (const PlatformError &) {
        return; // the launcher reports this itself once the toolkit runs
    }
    if (::access(path.constData(), R_OK) == 0)
        return;
    // Fontconfig keeps the configuration it loads for the whole process, and the toolkit's
    // own call then finds it ready (or waits for nothing: the loading is safe from any thread).
    std::thread([] { FcInit(); }).detach();
#else
    Q_UNUSED(file);
#endif
}

} // namespace FontWarmUp
