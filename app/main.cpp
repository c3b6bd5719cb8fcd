// memobar: five notes behind a bar of five buttons.
#include "Application.h"
#include "Project.h"

int main(int argc, char *argv[])
{
    if (!Application->Initialize(argc, argv))
        return 1;
    CreateApplicationForms();
    Application->Run();
    Application->DestroyForms();
    return 0;
}
