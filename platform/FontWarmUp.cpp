#include "FontWarmUp.h"

#include "TextMeasures.h"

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
    // Unless the text measures of the last start still hold, and no font is
    // needed before the first window appears, the font configuration is
    // loaded. It is the library's own, shared by every thread; the toolkit
    // finds it loaded.
    thread = std::thread([] {
        if (!RememberedTextMeasuresLookValid())
            FcInit();
    });
}

void FinishFontWarmUp()
{
    std::thread &thread = warmUpThread();
    if (thread.joinable())
        thread.join();
}
