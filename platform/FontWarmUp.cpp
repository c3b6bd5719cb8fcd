#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <thread>

namespace {

std::thread &warmUpThread()
{
    static std::thread theThread;
    return theThread;
}

} // namespace

void StartFontWarmUp()
{
    std::thread &thread = warmUpThread();
    if (thread.joinable())
        return;
    // The font configuration is the library's own, shared by every thread;
    // the toolkit finds it loaded.
    thread = std::thread([] { FcInit(); });
}

void FinishFontWarmUp()
{
    std::thread &thread = warmUpThread();
    if (thread.joinable())
        thread.join();
}
