#include "PlatformChoice.h"

#include <QtGlobal>

PlatformChoice ChoosePlatform(const PlatformEnvironment &env)
{
    PlatformChoice choice;
    // A platform the user named (offscreen for tests, wayland to try it out)
    // is never overridden, and it may not need a display at all.
    if (!env.qtQpaPlatform.isEmpty())
        return choice;
    // XWayland sets DISPLAY inside a Wayland session, so X11 wins whenever it
    // is reachable and the windows keep the positions the program gives them.
    if (!env.display.isEmpty()) {
        choice.platform = QStringLiteral("xcb");
        return choice;
    }
    // Wayland alone: the windows still work, but the compositor places them.
    if (!env.waylandDisplay.isEmpty()) {
        choice.platform = QStringLiteral("wayland");
        return choice;
    }
    choice.noDisplayMessage = QStringLiteral("memobar: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                                             "start it from a desktop session");
    return choice;
}

PlatformEnvironment CurrentPlatformEnvironment()
{
    PlatformEnvironment env;
    env.qtQpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    env.display = qEnvironmentVariable("DISPLAY");
    env.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    return env;
}
