#include "ProgramUnderTest.h"

#include "Application.h"
#include "Forms.h"
#include "MemoForm.h"
#include "Project.h"
#include "StdCtrls.h"
#include "Unit1.h"

TMemo *memoOf(int slot)
{
    return TForm1::MemoFormOfSlot(slot)->Memo1;
}

MemoEdit *editOf(int slot)
{
    return static_cast<MemoEdit *>(memoOf(slot)->widget());
}

QString missingFileMessage(int slot)
{
    return QStringLiteral("ファイルが無いので新しく Memo%1.txt ファイルを作ります。").arg(slot);
}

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
