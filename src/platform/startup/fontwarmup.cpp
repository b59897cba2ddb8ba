#include "platform/startup/fontwarmup.h"

#ifdef ORVALET_FONTCONFIG
#include "platform/startup/applicationfolder.h"
#include "platform/platformerror.h"

#include <QFile>

#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#endif

namespace FontWarmUp {

#ifdef ORVALET_FONTCONFIG
namespace {
std::mutex lock;
std::condition_variable finished;
bool started = false;
bool running = false;

void start()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (started)
        return;
    started = running = true;
    // Fontconfig keeps the configuration it loads for the whole process, and the toolkit's own
    // call then finds it ready; the loading is safe from any thread.
    std::thread([] {
        FcInit();
        const std::lock_guard<std::mutex> guard(lock);
        running = false;
        finished.notify_all();
    }).detach();
}
} // namespace

void wait()
{
    std::unique_lock<std::mutex> guard(lock);
    finished.wait(guard, [] { return !running; });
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
void wait() {}
void startUnlessReadable(const QString &) {}
#endif

} // namespace FontWarmUp
