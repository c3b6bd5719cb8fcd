// Window positions and sizes remembered in the settings file beside the
// executable, driven through the real windows.
#include "ProgramUnderTest.h"

#include "FormWindow.h"
#include "Forms.h"
#include "Memo.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QDir>
#include <QMessageBox>

// Checks how window geometry travels between the settings file and the running forms. Each test
// builds its own ProgramUnderTest, puts settings and notes into that working directory, then
// starts the program and compares form positions, sizes or file bytes. Settings have to be in
// place before start(), since the stored values are applied while the forms come up. In the other
// direction, closing a window writes its section, and closing the main window also saves the notes
// and ends the program. The forms are globals shared by the tests, so a second run inside one test
// first destroys those of the first.
class TestGeometry : public QObject {
    Q_OBJECT

private slots:
    void withoutSettingsEveryWindowKeepsItsDesign()
    {
        ProgramUnderTest program;
        program.start();
        // These literals are the designed positions; the 584 of Form2 returns below as the result
        // expected when a stored Left is not usable.
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), QPoint(206, 91));
        program.click(1);
        QCOMPARE(QPoint(Form2->Left(), Form2->Top()), QPoint(584, 343));
        // The first window closed creates the file.
        QVERIFY(!QFile::exists(program.dir().iniPath()));
        program.close(Form2);
        QVERIFY(QFile::exists(program.dir().iniPath()));
    }

    void storedValuesAreReadByTheIntegerRule_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("40") << 40;
        QTest::newRow("hex") << QByteArray("0x10") << 16;
        QTest::newRow("dollar-hex") << QByteArray("$20") << 32;
        QTest::newRow("negative") << QByteArray("-150") << -150;
        QTest::newRow("far-off-screen") << QByteArray("50000") << 50000;
        // -1 marks a value as not set, so a window left at exactly -1 comes back at its designed
        // place, while -150 is an ordinary position.
        QTest::newRow("minus-one-is-unset") << QByteArray("-1") << 584;
        QTest::newRow("letters") << QByteArray("abc") << 584;
        // A number with trailing characters is rejected whole: 12px gives 584, not 12.
        QTest::newRow("unit") << QByteArray("12px") << 584;
        QTest::newRow("empty") << QByteArray("") << 584;
    }

    void storedValuesAreReadByTheIntegerRule()
    {
        QFETCH(QByteArray, left);
        QFETCH(int, expected);
        ProgramUnderTest program;
        // Section and key are in lower case here although the program writes Form2 and Left, so
        // the lookup has to ignore case. The valid Top shows that a rejected Left does not take
        // its neighbour with it.
        writeFileBytes(program.dir().iniPath(), "[form2]\r\nleft=" + left + "\r\nTop=-20\r\n");
        program.write(QStringLiteral("Memo1.txt"), "x");
        program.start();
        program.click(1);
        QCOMPARE(Form2->Left(), expected);
        QCOMPARE(Form2->Top(), -20); // used as stored, even off the screen
    }

    void closingWritesTheWindowsSectionInOrder()
    {
        ProgramUnderTest program;
        // The comment, the foreign section and the space after "value" must survive byte for byte
        // when the four values are replaced.
        writeFileBytes(program.dir().iniPath(),
                       "; kept as it is\r\n[Other]\r\nKey = value "
                       "\r\n\r\n[Form4]\r\nLeft=700\r\nTop=60\r\nWidth=999\r\nHeight=1\r\n");
        program.write(QStringLiteral("Memo3.txt"), "x");
        program.start();
        program.click(3);
        // Slot n belongs to form n + 1, so slot 3 is Form4 and its section is [Form4].
        TForm *form4 = TForm1::MemoFormOfSlot(3);
        QCOMPARE(QPoint(form4->Left(), form4->Top()), QPoint(700, 60));
        // The stored size gives way to the fit to the memo.
        QWidget *window = form4->window();
        QCOMPARE(window->size(), QSize(Form4->Memo1->Width(), Form4->Memo1->Height()));
        // Moved after the restore, so the 710 in the file can come from nowhere but the window;
        // Top was not touched and stays 60.
        form4->SetLeft(710);
        program.close(form4);
        const QByteArray expected =
            "; kept as it is\r\n[Other]\r\nKey = value \r\n\r\n[Form4]\r\nLeft=710\r\nTop=60\r\nWidth="
            + QByteArray::number(form4->Width()) + "\r\nHeight=" + QByteArray::number(form4->Height()) + "\r\n";
        QCOMPARE(readFileBytes(program.dir().iniPath()), expected);
        // Width() counts the window frame, unlike size() above, so the stored width is the outer
        // one.
        QCOMPARE(form4->Width(), window->frameGeometry().width());
    }

    void mainWindowUsesSectionFormAndOpenMemosSaveNoGeometry()
    {
        ProgramUnderTest program;
        writeFileBytes(program.dir().iniPath(), "[Form]\r\nLeft=15\r\nTop=25\r\n");
        program.write(QStringLiteral("Memo1.txt"), "x");
        program.start();
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), QPoint(15, 25));
        program.click(1);
        Form1->SetLeft(35);
        program.close(Form1);
        QVERIFY(Application->Terminated());
        const QByteArray ini = readFileBytes(program.dir().iniPath());
        // The main window's section is plain [Form], without a number. The comparison stops at
        // Width= because the size is not fixed by this test.
        QVERIFY2(ini.startsWith("[Form]\r\nLeft=35\r\nTop=25\r\nWidth="), ini.constData());
        QVERIFY(!ini.contains("[Form1]"));
        QVERIFY(!ini.contains("[Form2]")); // still open at exit
    }

    void mainWindowRestoresItsOuterSize()
    {
        ProgramUnderTest program;
        program.start();
        // Outer size minus client size is the frame, measured on the running window so that no
        // frame size is assumed.
        const int frameWidth = Form1->Width() - Form1->ClientWidth();
        const int frameHeight = Form1->Height() - Form1->ClientHeight();
        program.close(Form1);
        // The first program object is still in scope, so its forms are destroyed by hand before
        // the second run creates new ones.
        Application->DestroyForms();

        // The next run, with a size edited into the file by hand.
        ProgramUnderTest again;
        writeFileBytes(again.dir().iniPath(), "[Form]\r\nWidth=400\r\nHeight=60\r\n");
        // With all five notes present, though empty, start-up has no missing file to report.
        for (int slot = 1; slot <= 5; ++slot)
            again.write(memoFileName(slot), "");
        again.start();
        QCOMPARE(Form1->Width(), 400);
        QCOMPARE(Form1->Height(), 60);
        // The stored 400 includes the frame: with a frame 10 wide in total, the client area would
        // be 390.
        QCOMPARE(Form1->ClientWidth(), 400 - frameWidth);
        QCOMPARE(Form1->ClientHeight(), 60 - frameHeight);
    }

    void defaultPlacedWindowIgnoresItsStoredPositionTheFirstTime()
    {
        ProgramUnderTest program;
        writeFileBytes(program.dir().iniPath(), "[Form3]\r\nLeft=700\r\nTop=500\r\n");
        program.write(QStringLiteral("Memo2.txt"), "x");
        program.start();
        program.click(2);
        // Where the window lands is left open; it just must not be the stored place.
        QVERIFY(QPoint(Form3->Left(), Form3->Top()) != QPoint(700, 500));
        // Once made, it keeps wherever it was put, also across hiding.
        Form3->SetLeft(640);
        Form3->SetTop(480);
        program.close(Form3);
        // Closing merely hid the form, so this click shows the same one again and must not place
        // it anew.
        program.click(2);
        QCOMPARE(QPoint(Form3->Left(), Form3->Top()), QPoint(640, 480));
        program.close(Form3);
        QVERIFY(readFileBytes(program.dir().iniPath()).contains("[Form3]\r\nLeft=640\r\nTop=480\r\n"));
    }

    void failedExitSaveWritesNoGeometryAndKeepsRunning()
    {
        // A folder in the way of the note cannot be replaced by a file, for
        // any user.
        ProgramUnderTest program;
        QVERIFY(QDir(program.dir().path()).mkdir(QStringLiteral("Memo2.txt")));
        program.write(QStringLiteral("Memo1.txt"), "first");
        program.start();
        program.click(2);
        QTest::keyClicks(Form3->Memo1->widget(), "typed");
        // Has to exist before Close(), which does not return until its modal box is answered.
        // program.close() would give back the box texts alone, and the icon is checked here too.
        ModalBoxAnswerer answerer;
        Form1->Close();
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().icon, int(QMessageBox::Critical));
        QVERIFY(answerer.boxes().first().text.contains(program.path(QStringLiteral("Memo2.txt"))));
        QVERIFY(!Application->Terminated());
        QVERIFY(Form1->Visible());
        QVERIFY(Form3->Visible());
        QCOMPARE(Form3->Memo1->Text(), QStringLiteral("typed"));
        // Geometry is written after all notes are saved, so one failed note leaves no settings
        // file even though Memo1.txt went through.
        QVERIFY(!QFile::exists(program.dir().iniPath()));
        // The note before the failing one was written.
        QCOMPARE(program.read(QStringLiteral("Memo1.txt")), QByteArray("first"));

        // Out of the way, closing again starts over and ends the program.
        QVERIFY(QDir(program.dir().path()).rmdir(QStringLiteral("Memo2.txt")));
        QCOMPARE(program.close(Form1), QStringList());
        QVERIFY(Application->Terminated());
        // The text typed before the failed attempt is still in the memo and reaches the file on
        // the second close.
        QCOMPARE(program.read(QStringLiteral("Memo2.txt")), QByteArray("typed"));
        QVERIFY(readFileBytes(program.dir().iniPath()).startsWith("[Form]\r\n"));
    }
};

MEMOBAR_TEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
