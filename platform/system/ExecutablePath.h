#pragma once
// The running executable's own path.
#include <QByteArray>

// The path of the running executable as the kernel reports it, in the file
// system's bytes; empty when it cannot be read. ParamStr(0) gives the same
// path unless a test has set another.
QByteArray RunningExecutablePath();
