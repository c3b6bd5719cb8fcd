#include "ProgramUnderTest.h"

#include "Application.h"
#include "Forms.h"
#include "Project.h"
#include "StdCtrls.h"
#include "Unit1.h"

IsolatedCacheFolder::IsolatedCacheFolder()
{
    if (!dir_.isValid())
        qFatal("no temporary directory");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path()));
}

IsolatedCacheFolder::~IsolatedCacheFolder()
{
    qunsetenv("XDG_CACHE_HOME");
}

ProgramUnderTest::ProgramUnderTest()
{
    // Installed here, after the test framework's own handler, so that it
    // filters what reaches it.
    static bool quiet = false;
    if (!quiet)
        installQuietMessageHandler();
    quiet = true;
    if (!dir_.isValid())
        qFatal("no temporary directory");
}

ProgramUnderTest::~ProgramUnderTest()
{
    Application->DestroyForms();
}

void ProgramUnderTest::create()
{
    if (!created_)
        CreateApplicationForms();
    created_ = true;
}

QStringList ProgramUnderTest::start()
{
    create();
    ModalBoxAnswerer answerer;
    Application->ShowMainForm();
    return answerer.texts();
}

QStringList ProgramUnderTest::close(TForm *form)
{
    ModalBoxAnswerer answerer;
    form->Close();
    return answerer.texts();
}

QStringList ProgramUnderTest::click(int number)
{
    ModalBoxAnswerer answerer;
    Form1->ButtonOfSlot(number)->Click();
    return answerer.texts();
}
