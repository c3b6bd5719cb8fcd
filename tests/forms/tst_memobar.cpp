// The main window and the memo windows, driven as a user would: start-up,
// buttons, editing, closing, and the files left behind.
#include "ProgramUnderTest.h"

#include "FormWindow.h"
#include "Memo.h"
#include "MemoEdit.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Keys go to the editor behind the slot's memo and land at its current cursor. Tests that care
// where text ends up call moveCursor first.
void typeInto(int slot, const QString &text)
{
    QTest::keyClicks(editOf(slot), text);
}

// A key typed on `widget`, as the keyboard delivers it: any character.
void typeKey(QWidget *widget, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // For ASCII letters Qt's key code is the upper-case character, so "s" gives 0x53, Qt::Key_S.
    // Any other text, such as "メ", gives 0, and the receiver has to go by the event's text.
    const int key = text.size() == 1 && text.at(0).unicode() < 0x80 ? text.at(0).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // sendEvent delivers at once and straight to the widget, whether or not it has the focus, so
    // both events can live on the stack.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Each test builds its own ProgramUnderTest, writes the note files it needs before start(), and
// then works by slot, 1 to 5. Form2 is the window of slot 1 and Form3 that of slot 2. start(),
// click() and close() return the texts of the message boxes that came up, so comparing with an
// empty list proves that none did. QtTest runs a slot ending in _data first, to supply the rows
// for the slot of the same name.
class TestMemoBar : public QObject {
    Q_OBJECT

private slots:
    void firstRunAnnouncesEveryMissingFileInOrder()
    {
        ProgramUnderTest program;
        const QStringList boxes = program.start();
        // List equality checks order and length too: a swapped, repeated or extra message fails
        // here.
        QCOMPARE(boxes,
                 (QStringList{missingFileMessage(1), missingFileMessage(2), missingFileMessage(3),
                              missingFileMessage(4), missingFileMessage(5)}));
        QVERIFY(Form1->Visible());
        for (int slot = 1; slot <= 5; ++slot) {
            QCOMPARE(Form1->ButtonOfSlot(slot)->Caption(), QString());
            QCOMPARE(TForm1::MemoFormOfSlot(slot)->Caption(), QString());
            QVERIFY(!TForm1::MemoFormOfSlot(slot)->Visible());
            QVERIFY(!program.exists(memoFileName(slot))); // the message creates nothing
        }
        QCOMPARE(Form1->Caption(), QStringLiteral("メモ"));
    }

    void presentFilesLabelTheBarAndAbsentOnesAreAnnounced()
    {
        ProgramUnderTest program;
        program.write(memoFileName(2), "second note\r\nmore");
        // The first line is the empty one before the break, so slot 4 gets an empty caption
        // although the note has text.
        program.write(memoFileName(4), "\r\nstarts with a break");
        // A file of zero bytes still counts as present: slot 5 is not announced, and its memo
        // holds no lines rather than one empty line.
        program.write(memoFileName(5), "");
        const QStringList boxes = program.start();
        QCOMPARE(boxes, (QStringList{missingFileMessage(1), missingFileMessage(3)}));
        QCOMPARE(Form1->Button2->Caption(), QStringLiteral("second note"));
        QCOMPARE(Form3->Caption(), QStringLiteral("second note"));
        QCOMPARE(memoOf(2)->Text(), QStringLiteral("second note\r\nmore"));
        QCOMPARE(Form1->Button4->Caption(), QString());
        QCOMPARE(TForm1::MemoFormOfSlot(4)->Caption(), QString());
        QCOMPARE(Form1->Button5->Caption(), QString());
        QCOMPARE(memoOf(5)->Lines->Count(), 0);
    }

    void buttonShowsItsMemoAndTakesTheFirstLine()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "old first\r\nbody");
        program.start();
        QVERIFY(program.click(1).isEmpty());
        QVERIFY(Form2->Visible());
        // The focus may arrive only once the window system has activated the window, hence the
        // retrying comparison.
        QTRY_COMPARE(QApplication::focusWidget(), editOf(1));
        QCOMPARE(Form1->Button1->Caption(), QStringLiteral("old first"));

        // Clicking again while the window is open reloads nothing: the button
        // follows the unsaved text, not the file changed behind its back.
        editOf(1)->moveCursor(QTextCursor::Start);
        typeInto(1, QStringLiteral("new "));
        program.write(memoFileName(1), "changed on disk");
        program.click(1);
        QCOMPARE(memoOf(1)->Text(), QStringLiteral("new old first\r\nbody"));
        QCOMPARE(Form1->Button1->Caption(), QStringLiteral("new old first"));
        // The title keeps what the start gave it.
        QCOMPARE(Form2->Caption(), QStringLiteral("old first"));
    }

    void missingFileIsAnnouncedOnEveryShowUntilTheFirstClose()
    {
        ProgramUnderTest program;
        program.start();
        // The start has already announced this file. Since neither the start nor the message
        // creates it, the click finds it missing again.
        QCOMPARE(program.click(1), QStringList{missingFileMessage(1)});
        // Closing saves even an empty memo. That creates the file, which is why the next click
        // brings no message.
        QCOMPARE(program.close(Form2), QStringList());
        QVERIFY(!Form2->Visible());
        QCOMPARE(program.read(memoFileName(1)), QByteArray()); // created, empty
        QVERIFY(program.exists(memoFileName(1)));
        QCOMPARE(program.click(1), QStringList());
        QCOMPARE(Form1->Button1->Caption(), QString());
    }

    void fileChangedWhileHiddenIsReloadedOnShow()
    {
        ProgramUnderTest program;
        program.write(memoFileName(3), "one");
        program.start();
        program.click(3);
        program.close(TForm1::MemoFormOfSlot(3));
        // The write has to follow the close, because closing saves the memo's own text to the same
        // file.
        program.write(memoFileName(3), "two\nlines");
        program.click(3);
        // The memo hands out its text with CR LF between lines, while the editor underneath uses a
        // bare LF.
        QCOMPARE(memoOf(3)->Text(), QStringLiteral("two\r\nlines"));
        QCOMPARE(editOf(3)->toPlainText(), QStringLiteral("two\nlines"));
        QCOMPARE(Form1->Button3->Caption(), QStringLiteral("two"));
    }

    void closingSavesWithCrLfAndNothingAdded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        // The final break must survive as exactly one: dropping it or adding another would change
        // the note on each save.
        QTest::newRow("lf-only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("cr-only") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("crlf-ending-in-crlf") << QByteArray("a\r\n\r\nb\r\n") << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("only-a-break") << QByteArray("\n") << QByteArray("\r\n");
        QTest::newRow("utf-8") << QByteArray("日本語\nです") << QByteArray("日本語\r\nです");
        // 0x95 cannot begin a UTF-8 sequence, so these bytes are not valid UTF-8. They must come
        // back unchanged, with only the line break converted; replacement characters would destroy
        // the note.
        QTest::newRow("shift-jis") << QByteArray("\x95\x5c\x8e\xa6\n") << QByteArray("\x95\x5c\x8e\xa6\r\n");
        QTest::newRow("invalid-bytes") << QByteArray("\xff\xfe\x80x\n") << QByteArray("\xff\xfe\x80x\r\n");
    }

    void closingSavesWithCrLfAndNothingAdded()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        ProgramUnderTest program;
        program.write(memoFileName(1), file);
        program.start();
        program.click(1);
        // Nothing was typed, so the rows also show that a close writes an unedited memo: "a\nb\n"
        // on disk becomes "a\r\nb\r\n".
        program.close(Form2);
        QCOMPARE(program.read(memoFileName(1)), saved);
    }

    void typedTextIsSavedOnClose()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "");
        program.start();
        program.click(1);
        typeInto(1, QStringLiteral("line one"));
        QTest::keyClick(editOf(1), Qt::Key_Return);
        // Qt's text editors insert a line separator for Shift+Return instead of starting a new
        // paragraph. The save must turn both kinds into CR LF, hence the two breaks in a row in
        // the expected bytes.
        QTest::keyClick(editOf(1), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(editOf(1), Qt::Key_Tab); // moves the focus, types nothing
        // Japanese arrives from the input method as a committed string.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("三"));
        QApplication::sendEvent(editOf(1), &commit);
        program.close(Form2);
        QCOMPARE(program.read(memoFileName(1)), QByteArray("line one\r\n\r\n三"));
    }

    void exitSaveWritesEveryNoteWithText()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "open and edited");
        program.write(memoFileName(2), "never opened\nlf only");
        program.write(memoFileName(3), "emptied while open");
        program.start();
        program.click(1);
        editOf(1)->moveCursor(QTextCursor::End);
        typeInto(1, QStringLiteral("!"));
        program.click(3);
        editOf(3)->selectAll();
        QTest::keyClick(editOf(3), Qt::Key_Delete);
        QCOMPARE(memoOf(3)->Lines->Count(), 0);

        QCOMPARE(program.close(Form1), QStringList());
        QVERIFY(Application->Terminated());
        QCOMPARE(program.read(memoFileName(1)), QByteArray("open and edited!"));
        // Slot 2 was loaded at start-up and never shown, yet the exit save covers it, as the
        // converted line break proves.
        QCOMPARE(program.read(memoFileName(2)), QByteArray("never opened\r\nlf only"));
        // The exit save passes over a memo without text, so the file keeps its old contents.
        // Closing the memo's own window does write an empty file.
        QCOMPARE(program.read(memoFileName(3)), QByteArray("emptied while open"));
        QVERIFY(!program.exists(memoFileName(4))); // missing and empty: still missing
        QVERIFY(!program.exists(memoFileName(5)));
    }

    void firstLineIsTheFirstDisplayedLine()
    {
        ProgramUnderTest program;
        QByteArray paragraph;
        // The words add up to 3090 characters: 10 of 6, 90 of 7 and 300 of 8, spaces included.
        // That forces the paragraph to wrap.
        for (int i = 0; i < 400; ++i)
            paragraph += "word" + QByteArray::number(i) + ' ';
        program.write(memoFileName(1), paragraph + "\r\nsecond paragraph");
        program.start();

        // Before the memo was ever shown...
        const QString hidden = Form1->Button1->Caption();
        // An empty caption would pass both checks below, so it is ruled out first.
        QVERIFY(!hidden.isEmpty());
        QVERIFY(hidden.size() < 100);
        QVERIFY(QString::fromLatin1(paragraph).startsWith(hidden));

        // ...it is the line the memo draws once shown.
        program.click(1);
        QTextBlock block = editOf(1)->document()->firstBlock();
        // The line breaks are known only after the layout has run at the shown width; reading
        // lineAt(0) earlier could fail or give the whole paragraph.
        QTRY_VERIFY(block.layout()->lineCount() > 1);
        QCOMPARE(block.text().left(block.layout()->lineAt(0).textLength()), hidden);
        QCOMPARE(Form1->Button1->Caption(), hidden);
        // Index 1 is the second displayed line, still inside the first paragraph and not "second
        // paragraph". It starts at hidden.size() because the first line was just shown to have
        // that length.
        QCOMPARE(memoOf(1)->Lines->Strings(1), block.text().mid(hidden.size(), block.layout()->lineAt(1).textLength()));
    }

    void captionsFollowTheAmpersandRule_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("accelerator");
        QTest::newRow("marked") << QByteArray("&Save") << QStringLiteral("Save") << QStringLiteral("s");
        QTest::newRow("middle") << QByteArray("to&do") << QStringLiteral("todo") << QStringLiteral("d");
        // A doubled '&' stands for one literal '&' and marks nothing, so there is no accelerator.
        QTest::newRow("double") << QByteArray("A&&B") << QStringLiteral("A&B") << QString();
        // Pairs are taken from the left: "&&" gives a literal '&', x is plain, and "&y" marks y.
        QTest::newRow("double-then-single") << QByteArray("&&x&y") << QStringLiteral("&xy") << QStringLiteral("y");
        QTest::newRow("japanese") << QByteArray("&メモ") << QStringLiteral("メモ") << QStringLiteral("メ");
    }

    void captionsFollowTheAmpersandRule()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QString, shown);
        QFETCH(QString, accelerator);
        ProgramUnderTest program;
        program.write(memoFileName(4), firstLine + "\r\nrest");
        program.start();
        TButton *button = Form1->Button4;
        QCOMPARE(button->Caption(), QString::fromUtf8(firstLine)); // the caption keeps every '&'
        QCOMPARE(StripAccelerators(button->Caption()), shown);
        QCOMPARE(button->widget()->accessibleName(), shown);
        if (accelerator.isEmpty()) {
            QVERIFY(button->Accelerator().isNull());
            return;
        }
        // Typing the character clicks the button, with or without Alt.
        typeKey(Form1->Button1->widget(), accelerator);
        QTRY_VERIFY(TForm1::MemoFormOfSlot(4)->Visible());
        // The window must be hidden again, or the second key press would prove nothing.
        program.close(TForm1::MemoFormOfSlot(4));
        QVERIFY(!TForm1::MemoFormOfSlot(4)->Visible());
        // The upper-case form shows that case does not matter; "メ" has no case and is sent as it
        // is.
        typeKey(Form1->Button1->widget(), accelerator.toUpper(), Qt::AltModifier);
        QTRY_VERIFY(TForm1::MemoFormOfSlot(4)->Visible());
    }

    void assistiveTechnologyMeetsNamedControlsOfTheirRoles()
    {
        ProgramUnderTest program;
        program.write(memoFileName(2), "&Shopping\r\nmilk");
        program.start();
        const auto accessible = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
        const auto name = [&](TControl *control) { return accessible(control->widget())->text(QAccessible::Name); };
        // Empty captions and titles fall back on the memo window's designed
        // caption; others are read as drawn.
        QCOMPARE(name(Form1->Button1), QStringLiteral("メモ１"));
        QCOMPARE(name(Form1->Button5), QStringLiteral("メモ５"));
        QCOMPARE(name(Form1->Button2), QStringLiteral("Shopping"));
        QCOMPARE(name(memoOf(1)), QStringLiteral("メモ１"));
        // A button draws '&' as a mark and is read without it, whereas a window title shows it
        // literally, so the memo's name keeps it.
        QCOMPARE(name(memoOf(2)), QStringLiteral("&Shopping"));

        // Each window is announced as a window, the bar and the memo windows
        // alike, shown or not, with its controls inside it.
        program.click(2);
        QWidget *bar = Form1->window();
        QCOMPARE(accessible(bar)->role(), QAccessible::Window);
        QCOMPARE(accessible(bar)->text(QAccessible::Name), QStringLiteral("メモ"));
        for (int slot = 1; slot <= 5; ++slot) {
            const QString where = QStringLiteral("slot %1").arg(slot);
            QAccessibleInterface *window = accessible(TForm1::MemoFormOfSlot(slot)->window());
            QVERIFY2(window->role() == QAccessible::Window, qPrintable(where));
            QCOMPARE(accessible(Form1->ButtonOfSlot(slot)->widget())->role(), QAccessible::PushButton);
            QAccessibleInterface *memo = accessible(memoOf(slot)->widget());
            QVERIFY2(memo->role() == QAccessible::EditableText, qPrintable(where));
            // The objects are compared, not the interfaces, and the parent is tested first because
            // it may be null.
            QVERIFY2(memo->parent() && memo->parent()->object() == window->object(), qPrintable(where));
        }
        QCOMPARE(accessible(Form3->window())->text(QAccessible::Name), QStringLiteral("&Shopping"));
        QCOMPARE(accessible(Form2->window())->text(QAccessible::Name), QStringLiteral("メモ１"));
        program.close(Form3);
    }

    void memoWindowAlwaysFitsItsMemo()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "x");
        program.start();
        program.click(1);
        QWidget *window = Form2->Memo1->widget()->window();
        const QSize fitted = window->size();
        QCOMPARE(fitted, QSize(Form2->Memo1->Width(), Form2->Memo1->Height()));
        // The size asked for must be undone by the time resize() returns, since the next check
        // does not wait.
        window->resize(fitted.width() + 200, fitted.height() + 100);
        QCOMPARE(window->size(), fitted);
        // One value is far too large and the other far too small, so limits in both directions are
        // covered.
        Form2->SetWidth(900);
        Form2->SetHeight(20);
        QCOMPARE(window->size(), fitted);
        Form2->SetLeft(10); // a position still takes effect
        QCOMPARE(Form2->Left(), 10);
    }
};

MEMOBAR_TEST_MAIN(TestMemoBar)
#include "tst_memobar.moc"
