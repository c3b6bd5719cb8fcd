#pragma once
// Noticing that the display has gone while the process lives on: the X
// server died or the X connection broke, or the Wayland compositor went
// away. The toolkit says so in one message ("The X11 connection broke …",
// "The Wayland connection broke …") and ends the process right after,
// from inside its event loop: exit(1) on X11, whose clean-up then crashes
// on the dead connection, or abort() on Wayland.
#include <QString>

#include <functional>

// True for the toolkit's message that the display has gone.
[[nodiscard]] bool IsDisplayLossMessage(const QString &message);

// Calls `handler` when the toolkit reports on the main thread that the
// display has gone, before the toolkit ends the process; `handler` is
// expected not to return. The message is still printed as before. Reported
// on another thread, the loss is left to the toolkit.
void WatchDisplayLoss(std::function<void()> handler);
