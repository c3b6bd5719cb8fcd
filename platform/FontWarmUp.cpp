#include "FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <thread>

namespace {

struct WarmUp {
    std::mutex mutex;
    std::condition_variable changed;
    bool toolkitReady = false;
    bool finishing = false;
    std::thread thread;
};

WarmUp &warmUp()
{
    static WarmUp theWarmUp;
    return theWarmUp;
}

void warmUpFonts()
{
    WarmUp &w = warmUp();
    // The font configuration is the library's own, shared by every thread;
    // the toolkit finds it loaded.
    FcInit();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait(lock, [&w] { return w.toolkitReady || w.finishing; });
    if (w.finishing)
        return;
    lock.unlock();
    // The font database is shared too, and safe to fill from any thread.
    QFontDatabase::families();
}

} // namespace

void StartFontWarmUp()
{
    WarmUp &w = warmUp();
    if (w.thread.joinable())
        return;
    w.toolkitReady = false;
    w.finishing = false;
    w.thread = std::thread(warmUpFonts);
}

void FontWarmUpToolkitReady()
{
    WarmUp &w = warmUp();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.toolkitReady = true;
    }
    w.changed.notify_all();
}

void FinishFontWarmUp()
{
    WarmUp &w = warmUp();
    if (!w.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.finishing = true;
    }
    w.changed.notify_all();
    w.thread.join();
}
