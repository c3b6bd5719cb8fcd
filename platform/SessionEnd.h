#pragma once
// Noticing that the session ends: the session manager's request to save,
// and SIGTERM, SIGHUP and SIGINT.
#include <functional>

// Calls `handler` from the event loop when the session ends. The signal
// handlers only write to a pipe that the event loop watches, so that the
// saves run in the ordinary code path, never inside a signal handler.
void WatchSessionEnd(std::function<void()> handler);
