#pragma once
// Noticing that the session ends: the session manager's request to save,
// and SIGTERM, SIGHUP and SIGINT.
#include <functional>

// Catches the signals from now on. The signal handlers only write to a pipe
// that the event loop will watch, so that the saves run in the ordinary code
// path, never inside a signal handler; a signal that comes before the event
// loop watches is kept in the pipe until it does. Called once, at the start
// of the process, before any other thread exists.
void CatchSessionEndSignals();

// Calls `handler` from the event loop when the session ends, also for a
// signal caught before this call.
void WatchSessionEnd(std::function<void()> handler);
