#pragma once
// Which Qt platform plugin the program asks for, and whether it can start.
#include <QString>

struct PlatformEnvironment {
    QString qtQpaPlatform;  // QT_QPA_PLATFORM as set by the user, or empty
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
};

struct PlatformChoice {
    // The plugin to request ("xcb", "wayland"), or empty to leave Qt's own
    // choice (the user set one, or a platform like offscreen was asked for).
    QString platform;
    // Set when no display can be reached: the one line to print instead of
    // starting.
    QString noDisplayMessage;
};

// The program places its own windows, which Wayland does not allow a client
// to do, so on a Wayland session it runs through XWayland whenever X11 is
// reachable and the user has not chosen a platform.
PlatformChoice ChoosePlatform(const PlatformEnvironment &env);

// The same for the environment of this process.
PlatformEnvironment CurrentPlatformEnvironment();
