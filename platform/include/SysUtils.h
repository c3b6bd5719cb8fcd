#pragma once
// File-name helpers of the platform.
#include "System.h"

// True when `fileName` refers to an existing file; a directory does not count.
[[nodiscard]] bool FileExists(const String &fileName);

// ParamStr(0) is the executable's full path as the program was started
// (through /proc/self/exe, read as the process starts), also once the file
// has been replaced or renamed on disk. No other index is used by the
// program.
String ParamStr(int index);

// Reads the executable's path now and keeps it for ParamStr(0). Called on
// main's first lines, before anything can replace the file.
void RememberStartedExecutablePath();

// `fileName` with its extension replaced by `extension`. The extension is the
// part from the last '.' after the last '/'; a name without one gets
// `extension` appended.
String ChangeFileExt(const String &fileName, const String &extension);

// The executable path that ParamStr(0) reports. Tests point it at a file in
// a temporary folder so that each one has its own settings file; an empty
// path restores the real one.
void SetModuleFileNameForTesting(const String &path);

// `fileName` as an absolute path, resolved against the working directory.
String ExpandFileName(const String &fileName);
