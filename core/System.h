#pragma once
// Basic types that the program's own code is written in.
#include <QString>
#include <string>

// Text as the widgets hold it (UTF-16). Line breaks inside a String are CR LF,
// as in the memo files.
using String = QString;

// Bytes as they are stored on disk (memo files, the settings file).
using RawBytes = std::string;
