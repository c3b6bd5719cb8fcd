// memobar: five notes behind a bar of five buttons.
#include "Application.h"
#include "MemoReadAhead.h"
#include "Project.h"

int main(int argc, char *argv[])
{
    // The notes are read while the toolkit starts; the start-up preload takes
    // each one whose file has not changed since.
    StartMemoReadAhead();
    if (!Application->Initialize(argc, argv)) {
        FinishMemoReadAhead();
        return 1;
    }
    // Done reading before the first window is made: the toolkit may start
    // another program then (a session bus for assistive technology), and a
    // process that forks should have no thread of its own busy at that moment.
    WaitForMemoReadAhead();
    CreateApplicationForms();
    Application->Run();
    Application->DestroyForms();
    FinishMemoReadAhead();
    return 0;
}
