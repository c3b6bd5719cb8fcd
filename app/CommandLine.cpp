/*
 * Scans the arguments from left to right and answers the first match with one of two constant
 * texts. The outcome of that write travels back through the optional to main, which returns it as
 * the exit status.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// One screen: 80 columns, fewer than 24 lines.
const char usage[] = R"(Usage: memobar [--help | --version]

A narrow bar titled "メモ" with five buttons. Each button opens a note
window of its own colour and shows the note's first line. Closing a note
window saves its note; closing the bar saves every note that holds text and
ends the program. SIGTERM, SIGHUP and SIGINT save the same way.

Files:
  Memo1.txt ... Memo5.txt   the notes, in the folder memobar is started from
  memobar.ini               window positions and sizes, beside the executable
  $XDG_CONFIG_HOME/memobar/memobar.ini
                            its per-user copy, when the executable's folder
                            is not writable
  $XDG_CACHE_HOME/memobar/text-measures
                            remembered text measures; safe to delete

Options:
  -h, --help     show this help and exit
      --version  show the version and exit
Qt's own options, such as -display, go to Qt; others are ignored.
See memobar(1) for more.
)";

// MEMOBAR_VERSION must expand to a string literal, since the three pieces are joined at compile
// time.
const char version[] = "memobar " MEMOBAR_VERSION "\n";

int Print(const char *text)
{
    std::fputs(text, stdout);
    // fputs may only fill the buffer, so a full disk can show up first at the flush; ferror also
    // catches a write that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // Copied at once, because later library calls may overwrite errno.
    const int error = errno;
    std::fprintf(stderr, "memobar: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

} // namespace

std::optional<int> HandleCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // With "memobar -- --help" the scan stops here and the program starts.
        if (std::strcmp(argument, "--") == 0)
            break;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            return Print(usage);
        if (std::strcmp(argument, "--version") == 0)
            return Print(version);
    }
    // Not the same as 0: a held 0 still makes main return.
    return std::nullopt;
}
