// memobar: five notes behind a bar of five buttons.
#include "Application.h"
#include "MemoFile.h"
#include "Project.h"
#include "SessionEnd.h"
#include "SysUtils.h"

int main(int argc, char *argv[])
{
    // From the very first line, so that a session that ends while the
    // program is still starting ends it cleanly too.
    CatchSessionEndSignals();
    RememberStartedExecutablePath();
    ReadMemoFilesWhileStarting();
    if (!Application->Initialize(argc, argv))
        return 1;
    CreateApplicationForms();
    Application->Run();
    Application->DestroyForms();
    return 0;
}
