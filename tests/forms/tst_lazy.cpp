// What the memo promises while its widget is filled only on first show, and
// after edits have put the newest text in the widget: the text it saves, its
// line count and first line, and the reload when its window appears.
#include "ProgramUnderTest.h"

#include "FormWindow.h"
#include "LineBreaks.h"
#include "Memo.h"
#include "MemoEdit.h"
#include "MemoForm.h"
#include "MemoLayout.h"
#include "MemoText.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

namespace {

// The first line the widget draws, once its window is shown.
QString drawnFirstLine(int slot)
{
    const QTextBlock block = editOf(slot)->document()->firstBlock();
    if (!QTest::qWaitFor([&] { return block.layout()->lineCount() > 0; }))
        return QStringLiteral("<never laid out>");
    return block.text().left(block.layout()->lineAt(0).textLength());
}

// A paragraph of `words` words without any line break.
QByteArray longParagraph(int words)
{
    QByteArray paragraph;
    for (int i = 0; i < words; ++i)
        paragraph += "word" + QByteArray::number(i) + ' ';
    return paragraph;
}

// How a note's bytes read when they are taken whole: line breaks adjusted
// over all the bytes, then the first code page they are valid in.
MemoContent decodedWhole(const RawBytes &bytes)
{
    const TCodePage system = TCodePage::System();
    const TCodePage shiftJis = TCodePage::ShiftJis();
    String text;
    if (system.Decode(AdjustLineBreaks(bytes, system), text))
        return {text, system};
    if (shiftJis.Decode(AdjustLineBreaks(bytes, shiftJis), text))
        return {text, shiftJis};
    return {system.DecodeKeepingBytes(AdjustLineBreaks(bytes, system)), system};
}

} // namespace

class TestLazyMemo : public QObject {
    Q_OBJECT

private slots:
    // Large notes are decoded a piece at a time. Wherever a piece ends, in
    // the middle of a character, a CR LF or a lead byte and what follows
    // it, the text must be the one the whole bytes give.
    void notesDecodeAsIfWhole_data()
    {
        QTest::addColumn<QByteArray>("head"); // sets the code page: "" for UTF-8
        QTest::addColumn<QByteArray>("special");
        QTest::newRow("utf-8 CR LF") << QByteArray() << QByteArray("\r\n");
        QTest::newRow("utf-8 lone CR") << QByteArray() << QByteArray("\r");
        QTest::newRow("utf-8 CR CR LF") << QByteArray() << QByteArray("\r\r\n");
        QTest::newRow("utf-8 three bytes") << QByteArray() << QByteArray("\xe6\x97\xa5\xe6\x97\xa5");
        QTest::newRow("utf-8 cut short before LF") << QByteArray() << QByteArray("\xe6\x97\n");
        QTest::newRow("utf-8 cut short before CR LF") << QByteArray() << QByteArray("\xe6\r\n");
        QTest::newRow("shift-jis trail 0x5C") << QByteArray("\x82\xa0") << QByteArray("\x95\x5c\x95\x5c");
        QTest::newRow("shift-jis CR LF after a pair") << QByteArray("\x82\xa0") << QByteArray("\x82\xa0\r\n");
        QTest::newRow("shift-jis digits in pairs") << QByteArray("\x82\xa0")
                                                   << QByteArray("1\x82\x4f"
                                                                 "2\x82\x50 ");
        QTest::newRow("lead byte before CR LF") << QByteArray("\x82\xa0") << QByteArray("\x82\r\n\x82\n");
    }

    void notesDecodeAsIfWhole()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, special);
        // Pieces end about 64 KiB in; the special bytes go just before,
        // across and just after every place there.
        QByteArray filler;
        while (filler.size() < 70000)
            filler += "xyz 0\n";
        for (int at = 65536 - 8; at <= 65536 + 8; ++at) {
            QByteArray note = head + filler.left(at - head.size()) + special + filler.left(70000);
            const RawBytes bytes(note.constData(), size_t(note.size()));
            const MemoContent expected = decodedWhole(bytes);
            const MemoContent decoded = DecodeMemoBytes(bytes);
            QCOMPARE(decoded.text, expected.text);
            QCOMPARE(decoded.codePage.Name(), expected.codePage.Name());
            // Bytes read with some of them held may not be recognised.
            const bool held = std::any_of(expected.text.cbegin(), expected.text.cend(),
                                          [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; });
            if (!held)
                QVERIFY(MemoBytesDecodeTo(bytes, expected.text, expected.codePage));
            QVERIFY(!MemoBytesDecodeTo(bytes, expected.text + QLatin1Char('x'), expected.codePage));
            RawBytes changed = bytes;
            changed[100000] = changed[100000] == 'y' ? 'z' : 'y';
            QVERIFY(!MemoBytesDecodeTo(changed, expected.text, expected.codePage));
        }
    }

    // A memo whose window never opened holds the note only in its own text;
    // the exit save must still write it, line breaks and code page as read.
    void unopenedMemosAreSavedAtExit()
    {
        ProgramUnderTest program;
        const QByteArray shiftJis("\x93\xfa\x96\x7b\x8c\xea\n\x82\xa0"); // 日本語 LF あ
        program.write(memoFileName(1), "lf only\nsecond\n");
        program.write(memoFileName(2), shiftJis);
        program.write(memoFileName(3), longParagraph(5000));
        program.write(memoFileName(4), "");
        program.write(memoFileName(5), "x");
        program.start();
        for (int slot = 1; slot <= 5; ++slot)
            QVERIFY(!memoOf(slot)->IsFilled());
        QCOMPARE(memoOf(1)->Lines->Count(), 2);
        QCOMPARE(memoOf(3)->Lines->Count(), 1);

        program.close(Form1);
        QCOMPARE(program.read(memoFileName(1)), QByteArray("lf only\r\nsecond\r\n"));
        QCOMPARE(program.read(memoFileName(2)), QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n\x82\xa0"));
        QCOMPARE(program.read(memoFileName(3)), longParagraph(5000));
        QCOMPARE(program.read(memoFileName(4)), QByteArray()); // empty: left as it was
        for (int slot = 1; slot <= 5; ++slot)
            QVERIFY(!memoOf(slot)->IsFilled()); // saving fills nothing
    }

    // The file read at start-up may change before the window first opens;
    // the first show must display the file as it is then.
    void firstShowDisplaysTheFileAsItIsThen()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "at start-up");
        program.start();
        program.write(memoFileName(1), "changed\nbefore the first show");
        program.click(1);
        QVERIFY(memoOf(1)->IsFilled());
        QCOMPARE(editOf(1)->toPlainText(), QStringLiteral("changed\nbefore the first show"));
        QCOMPARE(Form1->Button1->Caption(), QStringLiteral("changed"));
        QCOMPARE(Form2->Caption(), QStringLiteral("at start-up")); // the title is the start-up's
    }

    // Edits live in the widget until the memo's text is asked for; what it
    // then gives must be the widget's text with CR LF, however the edits left
    // the paragraphs, and a text handed out before must stay as it was.
    void editedTextComesBackWithCrLf_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("edited"); // the widget's text after the edit, LF between paragraphs
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("one paragraph grows") << QByteArray("abc") << QStringLiteral("abcd") << QByteArray("abcd");
        QTest::newRow("paragraphs added")
            << QByteArray("a") << QStringLiteral("a\n\nb\n") << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("all paragraph ends removed")
            << QByteArray("a\r\nb\r\nc") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("most of a large note deleted")
            << QByteArray(200000, 'x') + "\r\nend" << QStringLiteral("x\nend") << QByteArray("x\r\nend");
        QTest::newRow("breaks either side of eight units")
            << QByteArray("1234567") << QStringLiteral("1234567\n12345678\n\n123456789012345\n")
            << QByteArray("1234567\r\n12345678\r\n\r\n123456789012345\r\n");
        QTest::newRow("no-break space and held byte kept")
            << QByteArray("a") << QStringLiteral("a\u00a0b\n") + QChar(0xDCFF)
            << QByteArray("a\xc2\xa0"
                          "b\r\n\xff");
    }

    void editedTextComesBackWithCrLf()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, edited);
        QFETCH(QByteArray, saved);
        ProgramUnderTest program;
        program.write(memoFileName(1), file);
        program.start();
        program.click(1);
        const String before = memoOf(1)->Text();
        QTextCursor cursor(editOf(1)->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(edited);
        QCOMPARE(memoOf(1)->Text(), QString(edited).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        QCOMPARE(before, QString::fromLatin1(file));
        program.close(Form2);
        QCOMPARE(program.read(memoFileName(1)), saved);
        // Asked again after another edit, the text follows it.
        program.click(1);
        editOf(1)->moveCursor(QTextCursor::End);
        QTest::keyClicks(editOf(1), QStringLiteral("!"));
        QVERIFY(memoOf(1)->Text().endsWith(QLatin1Char('!')));
    }

    // The line count reads the memo's text, whichever holds the newest.
    void lineCountFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one line") << QStringLiteral("a") << 1;
        QTest::newRow("one line and its break") << QStringLiteral("a\r\n") << 1;
        QTest::newRow("only a break") << QStringLiteral("\r\n") << 1;
        QTest::newRow("two empty lines") << QStringLiteral("\r\n\r\n") << 2;
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc") << 3;
        QTest::newRow("CR before CR LF") << QStringLiteral("a\r\r\n") << 2;
        QTest::newRow("ends in a lone CR") << QStringLiteral("a\r\nb\r") << 2;
        QTest::newRow("breaks around eight units") << QStringLiteral("1234567\r\n90123456\r\n\r\n12345678") << 4;
        QTest::newRow("CR LF across eight units") << QStringLiteral("1234567\r\n1234567\r\n") << 2;
    }

    void lineCountFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        ProgramUnderTest program;
        program.write(memoFileName(1), "");
        program.start();
        memoOf(1)->SetText(text);
        QCOMPARE(memoOf(1)->Lines->Count(), count);
        // The same text typed into the widget after it was shown.
        program.click(1);
        editOf(1)->setPlainText(QString(text)
                                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
        QCOMPARE(memoOf(1)->Lines->Count(), count);
    }

    // The first line is computed from the start of the first paragraph only;
    // it must be the line the widget draws however long the paragraph is and
    // whatever stands where the computation cuts it, before the first show
    // and from the widget after an edit.
    void firstLineIsTheDrawnLineForAnyParagraph_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("short note") << QByteArray("short");
        QTest::newRow("long paragraph") << longParagraph(5000);
        QTest::newRow("no spaces at all") << QByteArray(30000, 'w');
        QTest::newRow("surrogate pairs, one off") << "a" + QStringLiteral("\U0001F600").repeated(3000).toUtf8();
        QTest::newRow("a long run of spaces") << "first " + QByteArray(1000, ' ') + longParagraph(100);
        QTest::newRow("Japanese without spaces")
            << QStringLiteral("明日の会議は十時から。資料を三部印刷して、田中さんに確認すること。")
                   .repeated(300)
                   .toUtf8();
    }

    void firstLineIsTheDrawnLineForAnyParagraph()
    {
        QFETCH(QByteArray, file);
        ProgramUnderTest program;
        program.write(memoFileName(1), file + "\r\nsecond paragraph");
        program.start();
        const QString beforeShow = Form1->Button1->Caption();
        QVERIFY(!beforeShow.isEmpty());

        program.click(1);
        QCOMPARE(beforeShow, drawnFirstLine(1));

        // An edit at the very end leaves the first line as it is, but the
        // memo now reads it from the widget.
        editOf(1)->moveCursor(QTextCursor::End);
        QTest::keyClicks(editOf(1), QStringLiteral("."));
        QCOMPARE(memoOf(1)->Lines->Strings(0), beforeShow);
        // An edit at the start moves it.
        editOf(1)->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editOf(1), QStringLiteral("A "));
        QCOMPARE(memoOf(1)->Lines->Strings(0), drawnFirstLine(1));
        QVERIFY(memoOf(1)->Lines->Strings(0).startsWith(QStringLiteral("A ")));
    }

    // The start-up makes no text widget at all; the memo works out its first
    // line with what the widget, once made, lays out its text with.
    void textWidgetComesWithTheFirstShow()
    {
        ProgramUnderTest program;
        for (int slot = 1; slot <= 5; ++slot)
            program.write(memoFileName(slot), "a note\nsecond line");
        program.start();
        for (int slot = 1; slot <= 5; ++slot)
            QVERIFY(TForm1::MemoFormOfSlot(slot)->window()->findChildren<QPlainTextEdit *>().isEmpty());

        const MemoLineLayout before = memoOf(2)->TextLayout();
        program.click(2);
        QCOMPARE(TForm1::MemoFormOfSlot(2)->window()->findChildren<QPlainTextEdit *>().size(), 1);
        QVERIFY(editOf(2)->isVisible());
        const MemoLineLayout after = memoOf(2)->TextLayout();
        QCOMPARE(before.font, after.font);
        QCOMPARE(before.font.key(), after.font.key());
        QCOMPARE(before.option.wrapMode(), after.option.wrapMode());
        QCOMPARE(before.option.flags(), after.option.flags());
        QCOMPARE(before.option.alignment(), after.option.alignment());
        QCOMPARE(before.option.textDirection(), after.option.textDirection());
        QCOMPARE(before.option.tabStopDistance(), after.option.tabStopDistance());
        QCOMPARE(before.option.useDesignMetrics(), after.option.useDesignMetrics());
        QCOMPARE(before.lineWidth, after.lineWidth);
        QCOMPARE(editOf(2)->viewport()->width() - 2 * editOf(2)->document()->documentMargin(), after.lineWidth);
    }
};

MEMOBAR_TEST_MAIN(TestLazyMemo)
#include "tst_lazy.moc"
