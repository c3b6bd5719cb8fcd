#pragma once
// One running copy per notes folder.
//
// The copy that runs in a folder holds a lock named after the folder's
// canonical path, in the user's runtime folder, and listens on a socket
// beside it. A second start in the same folder, by another path or through a
// link too, finds the lock taken, asks the running copy to bring its bar to
// the front and ends, before it reads or writes a single note. The lock goes
// with the process that holds it, so a copy that crashed blocks nothing;
// starts in other folders run side by side.
#include <functional>

// True when another copy of the program runs in the working directory; that
// copy has been asked to bring its bar to the front. Otherwise this process
// now holds the folder's lock, and false. A lock that cannot be taken for
// another reason is said on standard error, and the program runs.
[[nodiscard]] bool AnotherCopyRunsHere();

// From now on, calls `bringToFront` from the event loop whenever another
// start in this folder asks for it. Does nothing in a process that holds no
// lock.
void WatchForOtherStarts(std::function<void()> bringToFront);
