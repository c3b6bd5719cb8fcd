#pragma once
// The running executable's own path.
#include <QByteArray>

// The path of the running executable as the kernel reports it now, in the
// file system's bytes; empty when it cannot be read. Once the file has been
// replaced on disk (a package upgrade, a rebuild), the kernel reports the
// old path with " (deleted)" appended, a path where no file of the running
// program is: what the text-measures record wants to know.
QByteArray RunningExecutablePath();

// The executable's path as the program was started, in the file system's
// bytes: read once (RememberStartedExecutablePath, the first thing main
// does) and kept, so that a replaced or renamed file changes nothing. ParamStr(0) gives this path unless a test has set
// another.
QByteArray StartedExecutablePath();
