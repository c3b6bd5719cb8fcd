// memobar: five notes behind a bar of five buttons.
#include "Application.h"
#include "CommandLine.h"
#include "MemoFile.h"
#include "Project.h"
#include "SessionEnd.h"
#include "SingleCopy.h"
#include "SysUtils.h"

int main(int argc, char *argv[])
{
    // --help and --version answer before anything is read or started.
    if (const std::optional<int> status = HandleCommandLine(argc, argv))
        return *status;
    // Before anything else, so that a session that ends while the program is
    // still starting ends it cleanly too.
    CatchSessionEndSignals();
    RememberStartedExecutablePath();
    // A start in a folder where memobar already runs brings that copy's bar
    // to the front and ends, before it reads or writes anything.
    if (AnotherCopyRunsHere())
        return 0;
    ReadMemoFilesWhileStarting();
    if (!Application->Initialize(argc, argv))
        return 1;
    CreateApplicationForms();
    Application->Run();
    Application->DestroyForms();
    return 0;
}
