// The notes read ahead while the toolkit starts: the start-up preload uses
// one only while its file is exactly as it was read, so the memos hold what
// reading the files at the preload would have given them.
#include "ProgramUnderTest.h"

#include "Memo.h"
#include "MemoForm.h"
#include "MemoText.h"
#include "ReadAhead.h"
#include "StartUp.h"
#include "StdCtrls.h"
#include "Unit1.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>

namespace {

// Only notes left alone for a while are read ahead; the program waits some
// seconds, the test a tenth of one. A note written just before the read-ahead
// must still count as changed a moment ago, so it is not much shorter.
constexpr int SettleMs = 100;

long long nanoseconds(const struct timespec &time)
{
    return (long long)time.tv_sec * 1000000000ll + time.tv_nsec;
}

// Waits until every memo file there is has been left alone for longer than
// the settle time, judged as the read-ahead judges it: its modification and
// change times against the system clock. No longer: it waits for that moment.
void waitUntilSettled()
{
    long long lastChange = 0;
    for (int slot = 1; slot <= 5; ++slot) {
        struct stat info {};
        if (::stat(QFile::encodeName(memoFileName(slot)).constData(), &info) == 0)
            lastChange = std::max({lastChange, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)});
    }
    const long long settled = lastChange + (SettleMs + 1) * 1000000ll;
    for (;;) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        if (nanoseconds(now) > settled)
            return;
        std::this_thread::sleep_for(std::chrono::nanoseconds(settled - nanoseconds(now)));
    }
}

// Reads the five notes as the start-up thread does, and hands them over.
void readAhead()
{
    std::vector<String> names;
    for (int slot = 1; slot <= 5; ++slot)
        names.push_back(memoFileName(slot));
    StartUpThread startUp(std::move(names), SettleMs);
    UseStartUpResults(startUp.Join());
}

// The file's modification time, to the nanosecond.
struct timespec modificationTime(const char *path)
{
    struct stat info {};
    stat(path, &info);
    return info.st_mtim;
}

// Sets the file's modification time back to `time` exactly, as `touch -r`
// or a copy keeping times would; its change time moves on all the same.
void putTimeBack(const char *path, const struct timespec &time)
{
    const struct timespec times[2] = {time, time};
    QCOMPARE(utimensat(AT_FDCWD, path, times, 0), 0);
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT
private slots:
    void givesEachSettledNoteOnceAsDecoded();
    void preloadSeesEveryChangeMadeAfterTheReadAhead();
};

void TestReadAhead::givesEachSettledNoteOnceAsDecoded()
{
    ProgramUnderTest program;
    const QByteArray shiftJis = "first line\nsecond \x82\xa0 line\r\n"; // LF and CR LF
    // UTF-8 with lone CRs and LFs, characters of one to four bytes, and a
    // CR LF across the place where the start asked for below is cut.
    const QByteArray utf8 = "ab\r\n\xe6\x97\xa5\xc3\xa9\xf0\x9f\x98\x80\r\rx\ny" + QByteArray(300, 'z') + "\n";
    // Notes this large are each read on a helper thread of their own.
    QByteArray large;
    for (int line = 0; large.size() < 300 * 1024; ++line)
        large += "\xe8\xa1\x8c " + QByteArray::number(line) + "\n";
    program.write(memoFileName(1), shiftJis);
    program.write(memoFileName(3), utf8);
    program.write(memoFileName(5), large);
    waitUntilSettled();
    program.write(memoFileName(2), "just written\n" + large);

    readAhead();
    const std::optional<MemoReading> first = TakeReadAhead(memoFileName(1));
    QVERIFY(first.has_value());
    QVERIFY(!first->bytes); // decoded at once
    QCOMPARE(first->content.text, DecodeMemoBytes(RawBytes(shiftJis.constData(), size_t(shiftJis.size()))).text);
    QVERIFY(first->content.codePage == TCodePage::ShiftJis());
    QVERIFY(!TakeReadAhead(memoFileName(1)).has_value()); // given once
    QVERIFY(!TakeReadAhead(memoFileName(2)).has_value()); // changed a moment ago
    QVERIFY(!TakeReadAhead(memoFileName(4)).has_value()); // no file

    // Valid UTF-8 comes undecoded; made when needed, it is the same text.
    const std::optional<MemoReading> third = TakeReadAhead(memoFileName(3));
    QVERIFY(third.has_value() && third->bytes);
    const String whole = DecodeMemoBytes(RawBytes(utf8.constData(), size_t(utf8.size()))).text;
    NoteText note;
    QVERIFY(note.SetReading(*third));
    QCOMPARE(note.Length(), whole.size());
    for (qsizetype count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 100, 400}) {
        const String start = note.Start(count);
        QVERIFY2(start.size() >= qMin(count, whole.size()) && whole.startsWith(start),
                 qPrintable(QString::number(count)));
    }
    QCOMPARE(note.Text(), whole);

    const std::optional<MemoReading> fifth = TakeReadAhead(memoFileName(5));
    QVERIFY(fifth.has_value() && fifth->bytes);
    NoteText largeNote;
    QVERIFY(largeNote.SetReading(*fifth));
    QCOMPARE(largeNote.Text(), DecodeMemoBytes(RawBytes(large.constData(), size_t(large.size()))).text);
}

void TestReadAhead::preloadSeesEveryChangeMadeAfterTheReadAhead()
{
    ProgramUnderTest program;
    for (int slot = 1; slot <= 4; ++slot)
        program.write(memoFileName(slot), QStringLiteral("old note %1\nmore").arg(slot).toUtf8());
    waitUntilSettled();
    readAhead();

    // Rewritten in place at the same size, its modification time put back.
    const struct timespec oldTime = modificationTime("Memo2.txt");
    program.write(memoFileName(2), "new note 2\nmore");
    putTimeBack("Memo2.txt", oldTime);
    // Replaced by another file of the same size and time.
    program.write(QStringLiteral("Memo3.new"), "new note 3\nmore");
    putTimeBack("Memo3.new", oldTime);
    QCOMPARE(std::rename("Memo3.new", "Memo3.txt"), 0);
    // Removed.
    QVERIFY(QFile::remove(program.path(memoFileName(4))));
    // Written only now, after the read-ahead.
    program.write(memoFileName(5), "new note 5\nmore");

    const QStringList boxes = program.start();
    QCOMPARE(boxes, QStringList{missingFileMessage(4)});
    const QStringList expected = {QStringLiteral("old note 1\r\nmore"), QStringLiteral("new note 2\r\nmore"),
                                  QStringLiteral("new note 3\r\nmore"), QString(),
                                  QStringLiteral("new note 5\r\nmore")};
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(memoOf(slot)->Text(), expected.at(slot - 1));
        QCOMPARE(Form1->ButtonOfSlot(slot)->Caption(), expected.at(slot - 1).section(QLatin1Char('\r'), 0, 0));
    }
    // Note 1 came undecoded: its window shows it whole, and the exit save
    // writes it and the never opened note 3 as they are, in CR LF.
    program.click(1);
    QCOMPARE(editOf(1)->toPlainText(), QStringLiteral("old note 1\nmore"));
    QCOMPARE(program.close(Form1), QStringList());
    QCOMPARE(program.read(memoFileName(1)), QByteArray("old note 1\r\nmore"));
    QCOMPARE(program.read(memoFileName(3)), QByteArray("new note 3\r\nmore"));
}

MEMOBAR_TEST_MAIN(TestReadAhead)
#include "tst_readahead.moc"
