/*
 * Runs the program's forms inside the test process, through the global Application. A message box
 * blocks the call that opens it, so each helper that may raise one puts a ModalBoxAnswerer on the
 * stack first and returns the texts it recorded. The forms must exist before close() or click() is
 * called; start() and startAnswering() make them when needed. The destructor takes the forms down
 * and fails the running test if a window is still visible.
 */
#include "ProgramUnderTest.h"

#include "Application.h"
#include "Forms.h"
#include "MemoForm.h"
#include "Project.h"
#include "StdCtrls.h"
#include "Unit1.h"

#include <QMessageBox>
#include <QPointer>

TMemo *memoOf(int slot)
{
    return TForm1::MemoFormOfSlot(slot)->Memo1;
}

MemoEdit *editOf(int slot)
{
    // The cast is unchecked: it relies on the memo's widget being a MemoEdit.
    return static_cast<MemoEdit *>(memoOf(slot)->widget());
}

QString missingFileMessage(int slot)
{
    return QStringLiteral("ファイルが無いので新しく Memo%1.txt ファイルを作ります。").arg(slot);
}

IsolatedUserFolders::IsolatedUserFolders()
{
    if (!dir_.isValid())
        qFatal("no temporary directory");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path()));
    // Only the path is set; nothing here makes the state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder()));
}

IsolatedUserFolders::~IsolatedUserFolders()
{
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_STATE_HOME");
}

ProgramUnderTest::ProgramUnderTest()
{
    // Installed here, after the test framework's own handler, so that it
    // filters what reaches it.
    static bool quiet = false;
    // Installed twice, the handler would become its own predecessor, and a message that it passes
    // on would recurse without end.
    if (!quiet)
        installQuietMessageHandler();
    quiet = true;
    if (!dir_.isValid())
        qFatal("no temporary directory");
}

namespace {

QString describeWindow(const QWidget *window)
{
    QString text = QString::fromLatin1(window->metaObject()->className());
    if (!window->objectName().isEmpty())
        text += QLatin1Char(' ') + window->objectName();
    if (!window->windowTitle().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(window->windowTitle());
    if (const auto *box = qobject_cast<const QMessageBox *>(window))
        text += QStringLiteral(": %1").arg(box->text());
    return text;
}

} // namespace

ProgramUnderTest::~ProgramUnderTest()
{
    // A modal box still up would be destroyed with the form it belongs to
    // and never be noticed; it is looked for first.
    QStringList leftOpen;
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (modal) {
        leftOpen << describeWindow(modal);
        // Hidden at once, so that the loop over the top-level windows does not list it again.
        modal->hide();
    }
    Application->DestroyForms();
    // Once the forms are gone, no window of the program is on the screen.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            leftOpen << describeWindow(window);
            window->hide();
        }
    }
    if (!leftOpen.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("left open at the end of the test: ") + leftOpen.join(QStringLiteral("; "))),
            __FILE__, __LINE__);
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

QStringList ProgramUnderTest::startAnswering(std::function<void(QWidget *)> answer)
{
    create();
    ModalBoxAnswerer answerer(std::move(answer));
    Application->ShowMainForm();
    // Runs what the start left in the event queue while the answerer still lives, so that boxes
    // opened from there are answered and recorded too.
    QCoreApplication::processEvents();
    return answerer.texts();
}

void ProgramUnderTest::crash()
{
    Application->DestroyForms();
    // Lets the next create() build the forms anew; dir_ and its files stay.
    created_ = false;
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
