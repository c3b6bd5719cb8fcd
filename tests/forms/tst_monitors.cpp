// Memo windows on a desktop of two monitors: a window that lies on another
// monitor than the active window comes over to the active one when shown.
#include "ProgramUnderTest.h"

#include "FormWindow.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit4.h"

#include <QScreen>

class TestMonitors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1024, 768));
    }

    void memoWindowMovesOntoTheActiveWindowsMonitor_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("shown");
        // Same offset from the monitor's top-left corner...
        QTest::newRow("same-offset") << QPoint(1280 + 100, 50) << QPoint(100, 50);
        // ...and a window on the active monitor stays where it is.
        QTest::newRow("already-there") << QPoint(300, 200) << QPoint(300, 200);
    }

    void memoWindowMovesOntoTheActiveWindowsMonitor()
    {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, shown);
        ProgramUnderTest program;
        program.write(QStringLiteral("Memo1.txt"), "x");
        writeFileBytes(program.dir().iniPath(),
                       QStringLiteral("[Form2]\r\nLeft=%1\r\nTop=%2\r\n").arg(stored.x()).arg(stored.y()).toLatin1());
        program.start();
        QTRY_COMPARE(QApplication::activeWindow(), Form1->window());
        program.click(1);
        QCOMPARE(QPoint(Form2->Left(), Form2->Top()), shown);
    }

    void movedWindowIsPulledBackInsideTheRightAndBottomEdges()
    {
        ProgramUnderTest program;
        program.write(QStringLiteral("Memo3.txt"), "x");
        program.start();
        QTRY_COMPARE(QApplication::activeWindow(), Form1->window());
        // Form4 comes from the right monitor at an offset that would put it
        // past the left monitor's right and bottom edges.
        TForm *memo = TForm1::MemoFormOfSlot(3);
        memo->SetLeft(1280 + 1200);
        memo->SetTop(1000);
        program.click(3);
        QCOMPARE(memo->Left() + memo->Width(), 1280);
        QCOMPARE(memo->Top() + memo->Height(), 1024);
    }
};

MEMOBAR_TEST_MAIN(TestMonitors)
#include "tst_monitors.moc"
