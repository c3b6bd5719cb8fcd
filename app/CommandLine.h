#pragma once
// The options a user can ask of the program before it starts: --help and
// --version. Everything else on the command line is left to the toolkit or
// ignored.
#include <optional>

// Handles --help (or -h) and --version, the first of them named before any
// "--": prints the usage or the version to standard output and gives the
// exit status, 0, or 1 when standard output could not take it. Gives nothing
// when neither is named, and the program starts as usual. Needs no display.
[[nodiscard]] std::optional<int> HandleCommandLine(int argc, char *argv[]);
