// memobar: five notes behind a bar of five buttons.
#include "Application.h"
#include "CommandLine.h"
#include "MemoFile.h"
#include "Project.h"
#include "SessionEnd.h"

int main(int argc, char *argv[])
{
    // --help and --version answer before anything is read or started.
    if (const std::optional<int> status = HandleCommandLine(argc, argv))
        return *status;
    // Before anything else, so that a session that ends while the program is
    // still starting ends it cleanly too.
    CatchSessionEndSignals();
    ReadMemoFilesWhileStarting();
    if (!Application->Initialize(argc, argv))
        return 1;
    CreateApplicationForms();
    Application->Run();
    Application->DestroyForms();
    return 0;
}
