// The notes read ahead while the toolkit starts: the start-up preload uses
// one only while its file is exactly as it was read, so the memos hold what
// reading the files at the preload would have given them.
#include "ProgramUnderTest.h"

#include "Memo.h"
#include "MemoForm.h"
#include "MemoReadAhead.h"
#include "MemoText.h"
#include "StdCtrls.h"
#include "Unit1.h"


#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

QString fileName(int slot)
{
    return QStringLiteral("Memo%1.txt").arg(slot);
}

// Only notes left alone for a few seconds are read ahead.
void letSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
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
    const QByteArray note = "first line\nsecond \x82\xa0 line\r\n";  // Shift-JIS, LF and CR LF
    program.write(fileName(1), note);
    letSettle();
    program.write(fileName(2), "just written\n");

    StartMemoReadAhead();
    WaitForMemoReadAhead();
    const std::optional<MemoContent> first = TakeMemoReadAhead(MemoSlot(1));
    QVERIFY(first.has_value());
    const MemoContent expected = DecodeMemoBytes(RawBytes(note.constData(), size_t(note.size())));
    QCOMPARE(first->text, expected.text);
    QVERIFY(first->codePage == TCodePage::ShiftJis());
    QVERIFY(!TakeMemoReadAhead(MemoSlot(1)).has_value());  // given once
    QVERIFY(!TakeMemoReadAhead(MemoSlot(2)).has_value());  // changed a moment ago
    QVERIFY(!TakeMemoReadAhead(MemoSlot(3)).has_value());  // no file
    FinishMemoReadAhead();
}

void TestReadAhead::preloadSeesEveryChangeMadeAfterTheReadAhead()
{
    ProgramUnderTest program;
    for (int slot = 1; slot <= 4; ++slot)
        program.write(fileName(slot), QStringLiteral("old note %1\nmore").arg(slot).toUtf8());
    letSettle();
    StartMemoReadAhead();
    WaitForMemoReadAhead();

    // Rewritten in place at the same size, its modification time put back.
    const struct timespec oldTime = modificationTime("Memo2.txt");
    program.write(fileName(2), "new note 2\nmore");
    putTimeBack("Memo2.txt", oldTime);
    // Replaced by another file of the same size and time.
    program.write(QStringLiteral("Memo3.new"), "new note 3\nmore");
    putTimeBack("Memo3.new", oldTime);
    QCOMPARE(std::rename("Memo3.new", "Memo3.txt"), 0);
    // Removed.
    QVERIFY(QFile::remove(program.path(fileName(4))));
    // Written only now, after the read-ahead.
    program.write(fileName(5), "new note 5\nmore");

    const QStringList boxes = program.start();
    QCOMPARE(boxes, QStringList{QString::fromUtf8(MemoSlot(4).MissingMessage)});
    const QStringList expected = {QStringLiteral("old note 1\r\nmore"), QStringLiteral("new note 2\r\nmore"),
                                  QStringLiteral("new note 3\r\nmore"), QString(),
                                  QStringLiteral("new note 5\r\nmore")};
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(TForm1::MemoFormOfSlot(slot)->Memo1->Text(), expected.at(slot - 1));
        QCOMPARE(Form1->ButtonOfSlot(slot)->Caption(), expected.at(slot - 1).section(QLatin1Char('\r'), 0, 0));
    }
    FinishMemoReadAhead();
}

MEMOBAR_TEST_MAIN(TestReadAhead)
#include "tst_readahead.moc"
