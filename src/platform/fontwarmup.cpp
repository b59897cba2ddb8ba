#include "platform/fontwarmup.h"

#ifdef ORVALET_FONTCONFIG
#include "platform/applicationfolder.h"
#include "platform/platformerror.h"

#include <QFile>

#include <atomic>
#include <fontconfig/fontconfig.h>
#include <thread>
#include <unistd.h>
#endif

namespace FontWarmUp {

#ifdef ORVALET_FONTCONFIG
void start()
{
    static std::atomic_bool started{false};
    if (started.exchange(true))
        return;
    // Fontconfig keeps the configuration it loads for the whole process, and the toolkit's own
    // call then finds it ready; the loading is safe from any thread.
    std::thread([] { FcInit(); }).detach();
}

void startUnlessReadable(const QString &file)
{
    QByteArray path;
    try {
        path = ApplicationFolder::locate() + QFile::encodeName(file);
    } catch (const PlatformError &) {
        return; // the launcher reports this itself once the toolkit runs
    }
    if (::access(path.constData(), R_OK) != 0)
        start();
}
#else
void start() {}
void startUnlessReadable(const QString &) {}
#endif

} // namespace FontWarmUp
