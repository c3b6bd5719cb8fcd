// Odd and hostile files met by the real windows: memo files with NUL bytes,
// with bytes valid in no charset, with very long lines or of many megabytes;
// memo files too large for a memo; settings files of binary garbage, of
// megabytes, of duplicate sections; memo file names that are folders,
// dangling links, FIFOs, links to files elsewhere or links that another user
// planted.
#include "ByteLiterals.h"
#include "OtherUsers.h"
#include "ProgramUnderTest.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Memo.h"
#include "PrivateProfile.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path that the program's messages give for a file of the working
// directory.
QString fullPath(const QString &name)
{
    return QDir::current().canonicalPath() + QLatin1Char('/') + name;
}

// Text of many lines in several scripts, with all three line breaks.
QByteArray manyLines(qsizetype size)
{
    static const char *const words[] = {"note", "メモ", "Ünïcödé", "表示", "🙂", "line"};
    static const char *const breaks[] = {"\n", "\r\n", "\r"};
    QByteArray bytes;
    bytes.reserve(size + 64);
    for (int line = 0; bytes.size() < size; ++line) {
        bytes += QByteArray::number(line);
        for (int word = 0; word < line % 17; ++word)
            bytes += QByteArray(" ") + words[(line + word) % 6];
        bytes += breaks[line % 3];
    }
    return bytes;
}

struct Geometry {
    int left, top, width, height;
    bool operator==(const Geometry &o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

std::array<TForm *, 6> allForms()
{
    return {Form1, Form2, Form3, Form4, Form5, Form6};
}

std::array<Geometry, 6> geometryOfAllForms()
{
    std::array<Geometry, 6> result;
    const auto forms = allForms();
    for (size_t i = 0; i < forms.size(); ++i)
        result[i] = {forms[i]->Left(), forms[i]->Top(), forms[i]->Width(), forms[i]->Height()};
    return result;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void oddMemoFileKeepsEveryByte_data();
    void oddMemoFileKeepsEveryByte();
    void memoFileTooLargeChangesNothing_data();
    void memoFileTooLargeChangesNothing();
    void memoFileOfExactlyTheCapacityLoads();
    void hostileSettingsFile_data();
    void hostileSettingsFile();
    void largeSettingsFileReadOncePerAccessor();
    void settingsFileAboveTheLimitIsNeitherReadNorWritten();
    void memoFileNameThatIsNoFile_data();
    void memoFileNameThatIsNoFile();
};

void TestHostile::oddMemoFileKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Edited in its window (which holds the text in the text widget then)
    // and saved by closing it, or saved unopened by the exit save.
    QTest::addColumn<bool>("throughWindow");

    QTest::newRow("nul bytes") << b("a\0b\r\n\0\0c\n\0") << true;
    // U+2029 and U+2028, which the text widget would take for its own
    // paragraph and line breaks.
    QTest::newRow("paragraph and line separators") << QByteArray("a\xe2\x80\xa9"
                                                                 "b\xe2\x80\xa8"
                                                                 "c\r\nd\xe2\x80\xa9")
                                                   << true;
    // Cut, overlong and surrogate UTF-8 sequences, bytes that start none,
    // and 0xFF, which Shift-JIS has no use for either.
    QTest::newRow("bytes valid in no charset")
        << QByteArray("\xff\xfe abc \x80\r\n\xc0\xaf \xed\xa0\x80 \xf8\x88\x80\x80\x80\n\xe3\x81 end\xff") << true;
    QByteArray longLines = QByteArray(3 * 1024 * 1024, 'x') + "\n" + QByteArray(1024 * 1024, 'y') + "\r"
        + manyLines(64 * 1024) + QByteArray(2 * 1024 * 1024, 'z');
    longLines[1000] = '\xff';
    QTest::newRow("very long lines") << longLines << false;
    QTest::newRow("20 MiB") << manyLines(20 * 1024 * 1024) << false;
}

void TestHostile::oddMemoFileKeepsEveryByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, throughWindow);
    ProgramUnderTest program;
    program.write(QStringLiteral("Memo1.txt"), bytes);
    QCOMPARE(program.start(),
             (QStringList{missingFileMessage(2), missingFileMessage(3), missingFileMessage(4), missingFileMessage(5)}));

    QByteArray expected = withCrLf(bytes);
    if (throughWindow) {
        QCOMPARE(program.click(1), QStringList());
        QPlainTextEdit *edit = editOf(1);
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClicks(edit, QStringLiteral("+"));
        expected.prepend('+');
        QCOMPARE(program.close(Form2), QStringList());
    } else {
        QCOMPARE(program.close(Form1), QStringList());
        QVERIFY(Application->Terminated());
    }
    const QByteArray saved = program.read(QStringLiteral("Memo1.txt"));
    QCOMPARE(saved.size(), expected.size());
    QVERIFY(saved == expected);
}

void TestHostile::memoFileTooLargeChangesNothing_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");

    // Larger than any text of the capacity can be in bytes: refused unread.
    // A sparse file costs no disk and no time to make.
    QTest::newRow("four times the capacity in bytes and one more") << 4 * NoteText::Capacity + 1 << true;
    // Read and decoded, one character too many.
    QTest::newRow("one character more than the capacity") << NoteText::Capacity + 1 << false;
}

// The memo keeps the text it had, its window shows, and the file is not
// touched.
void TestHostile::memoFileTooLargeChangesNothing()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    ProgramUnderTest program;
    program.write(QStringLiteral("Memo1.txt"), "earlier");
    program.start();
    const QString path = program.path(QStringLiteral("Memo1.txt"));
    QByteArray large;
    if (sparse) {
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
    } else {
        large = QByteArray(size, 'a');
        program.write(QStringLiteral("Memo1.txt"), large);
    }
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    const QString box =
        ErrorBoxText(EMemoCapacityError(fullPath(QStringLiteral("Memo1.txt")), NoteText::Capacity).Message());
    QCOMPARE(program.click(1), QStringList{box});
    QVERIFY(Form2->Visible());
    QCOMPARE(Form2->Memo1->Text(), QStringLiteral("earlier"));
    QCOMPARE(Form1->Button1->Caption(), QStringLiteral("earlier"));

    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(qint64(after.st_size), size);
    if (sparse)
        QVERIFY2(after.st_blocks * 512 < 1024 * 1024, "the sparse file was filled in");
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    if (!sparse)
        QVERIFY(program.read(QStringLiteral("Memo1.txt")) == large);
}

// The capacity is a limit, not one less: a note of exactly that many
// characters, its line breaks included, is read whole.
void TestHostile::memoFileOfExactlyTheCapacityLoads()
{
    ProgramUnderTest program;
    QByteArray line(1024, 'c');
    line[1022] = '\r';
    line[1023] = '\n';
    QByteArray bytes;
    bytes.reserve(NoteText::Capacity);
    while (bytes.size() < NoteText::Capacity)
        bytes += line;
    QCOMPARE(qint64(bytes.size()), NoteText::Capacity);
    program.write(QStringLiteral("Memo1.txt"), bytes);
    QCOMPARE(program.start(),
             (QStringList{missingFileMessage(2), missingFileMessage(3), missingFileMessage(4), missingFileMessage(5)}));
    QCOMPARE(qint64(Form2->Memo1->Text().size()), NoteText::Capacity);
    const QString caption = Form1->Button1->Caption();
    QVERIFY(!caption.isEmpty());
    QCOMPARE(caption, QString(caption.size(), QLatin1Char('c')));
}

void TestHostile::hostileSettingsFile_data()
{
    // The file, with @L, @T, @W and @H standing for the values of the
    // section of the first memo window ("Form2"), which are -1 at first.
    // Each file also gives "Form4" a Left of 500 somewhere beyond its
    // hostile parts; everything else reads as not set.
    QTest::addColumn<QByteArray>("file");

    const QByteArray form2 = "[Form2]\r\nLeft=@L\r\nTop=@T\r\nWidth=@W\r\nHeight=@H\r\n";
    const QByteArray form4 = "[Form4]\r\nLeft=500\r\n";

    QRandomGenerator random(6);
    auto garbage = [&random](int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes.replace('@', '#'); // no stand-ins by chance
    };
    QTest::newRow("binary garbage") << garbage(64 * 1024) + "\r\n" + form2 + garbage(64 * 1024) + "\r\n" + form4
            + garbage(64 * 1024);

    QByteArray huge;
    for (int i = 0; huge.size() < 4 * 1024 * 1024; ++i)
        huge += "[Filler" + QByteArray::number(i) + "]\r\nLeft=" + QByteArray::number(i)
            + "\r\nName=" + QByteArray(100, char('a' + i % 26)) + "\r\n";
    QTest::newRow("huge") << huge + form4 + huge + form2;

    QByteArray duplicates = form2 + form4;
    for (int i = 0; i < 2000; ++i)
        duplicates += "[form2]\r\nLeft=111\r\nTop=222\r\nWidth=333\r\nHeight=444\r\n[FORM4]\r\nLeft=600\r\n";
    QTest::newRow("duplicate sections") << duplicates;

    QTest::newRow("no final line break") << form4 + QByteArray(form2).chopped(2);

    QTest::newRow("nul bytes") << b("\0\0\0\r\n[Fo\0rm4]\r\n\0=\0\r\n") + form4
            + b("[Form2]\r\nLeft=@L\r\n\0Top\0=1\r\nTop=@T\r\nWidth=@W\r\n\0\r\n"
                "Height=@H\r\n\0");
}

// The values that are there are read, everything else leaves the designed
// value, and saving a window's geometry changes its four values and not one
// other byte.
void TestHostile::hostileSettingsFile()
{
    QFETCH(QByteArray, file);
    std::array<Geometry, 6> designed;
    {
        ProgramUnderTest plain;
        plain.create();
        designed = geometryOfAllForms();
    }

    ProgramUnderTest program;
    auto withValues = [&file](const QByteArray &l, const QByteArray &t, const QByteArray &w, const QByteArray &h) {
        return QByteArray(file).replace("@L", l).replace("@T", t).replace("@W", w).replace("@H", h);
    };
    writeFileBytes(program.dir().iniPath(), withValues("-1", "-1", "-1", "-1"));
    program.write(QStringLiteral("Memo1.txt"), "note");
    program.create();
    std::array<Geometry, 6> expected = designed;
    expected[3].left = 500;
    const std::array<Geometry, 6> restored = geometryOfAllForms();
    for (size_t i = 0; i < restored.size(); ++i) {
        QVERIFY2(restored[i] == expected[i], qPrintable(allForms()[i]->Name()));
    }

    program.start();
    program.click(1);
    QCOMPARE(program.close(Form2), QStringList());
    const QByteArray saved = readFileBytes(program.dir().iniPath());
    const QByteArray wanted = withValues(QByteArray::number(Form2->Left()), QByteArray::number(Form2->Top()),
                                         QByteArray::number(Form2->Width()), QByteArray::number(Form2->Height()));
    QCOMPARE(saved.size(), wanted.size());
    QVERIFY(saved == wanted);
}

// A settings file of many megabytes is read once by each window's restore
// at start-up and once by a window's close.
void TestHostile::largeSettingsFileReadOncePerAccessor()
{
    ProgramUnderTest program;
    QByteArray ini = "[Form2]\r\nLeft=300\r\n";
    for (int i = 0; ini.size() < 8 * 1024 * 1024; ++i)
        ini += "[Filler" + QByteArray::number(i) + "]\r\nName=" + QByteArray(100, 'a') + "\r\n";
    writeFileBytes(program.dir().iniPath(), ini);
    program.write(memoFileName(1), "note");
    FileReads reads(program.dir().iniPath());

    program.create();
    QCOMPARE(reads.take(), int(allForms().size()));
    QCOMPARE(Form2->Left(), 300);
    program.start();
    program.click(1);
    QCOMPARE(reads.take(), 0);
    QCOMPARE(program.close(Form2), QStringList());
    QCOMPARE(reads.take(), 1);
}

// Beyond the limit, the settings file is not read: every window keeps its
// designed place, which is said on standard error; and it is not written: a
// window's close says that the file cannot be written and leaves it as it
// was, as for a read-only settings file.
void TestHostile::settingsFileAboveTheLimitIsNeitherReadNorWritten()
{
    std::array<Geometry, 6> designed;
    {
        ProgramUnderTest plain;
        plain.create();
        designed = geometryOfAllForms();
    }
    ProgramUnderTest program;
    const QString ini = program.dir().iniPath();
    writeFileBytes(ini, "[Form2]\r\nLeft=300\r\n\r\n");
    QCOMPARE(::truncate(QFile::encodeName(ini).constData(), off_t(SettingsFileByteLimit) + 1), 0);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(ini).constData(), &before), 0);
    program.write(memoFileName(1), "note");

    StandardErrorCapture standardError;
    program.create();
    const std::array<Geometry, 6> restored = geometryOfAllForms();
    for (size_t i = 0; i < restored.size(); ++i)
        QVERIFY2(restored[i] == designed[i], qPrintable(allForms()[i]->Name()));
    QVERIFY(standardError.text().contains(ini + QStringLiteral(" is larger than")));

    program.start();
    program.click(1);
    QCOMPARE(program.close(Form2), QStringList{ErrorBoxText(EIniFileException(ini, SystemErrorText(EFBIG)).Message())});
    QVERIFY(Form2->Visible());
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(ini).constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

void TestHostile::memoFileNameThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("dangling link") << QStringLiteral("dangling link");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("link to a file in another folder") << QStringLiteral("link");
    // In a shared folder, as another user can leave it there for the user.
    QTest::newRow("link planted by another user") << QStringLiteral("planted link");
}

// Nothing hangs or crashes. A folder counts as a missing file and cannot be
// saved over; a dangling link counts as missing and the save creates the
// file it points to; a FIFO is neither read nor written, and the note that
// could not be read from it is not saved. A link to a file
// keeps its link, and the file gets the note and keeps its mode; a link that
// another user planted is refused as the FIFO is, and no save, not even the
// exit save, writes the file it points to. No save leaves a file of its own
// behind.
void TestHostile::memoFileNameThatIsNoFile()
{
    QFETCH(QString, kind);
    ProgramUnderTest program;
    const QString name = QStringLiteral("Memo1.txt");
    const QString path = program.path(name);
    const QByteArray encoded = QFile::encodeName(path);
    const QString elsewhere = program.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    const QString target = elsewhere + QStringLiteral("/target.txt");
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("dangling link")) {
        QCOMPARE(::symlink("elsewhere/target.txt", encoded.constData()), 0);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
    } else {
        writeFileBytes(target, "linked\n");
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        QCOMPARE(::symlink("elsewhere/target.txt", encoded.constData()), 0);
    }
    const bool planted = kind == QLatin1String("planted link");
    if (planted) {
        if (!mayActAsOtherUsers())
            QSKIP("needs root to plant a link of another user's");
        QCOMPARE(::chmod(QFile::encodeName(program.dir().path()).constData(), 01777), 0);
        QVERIFY(giveTo(path, *localUser("daemon")));
    }
    const bool refused = kind == QLatin1String("fifo") || planted;
    const QStringList others = {missingFileMessage(2), missingFileMessage(3), missingFileMessage(4),
                                missingFileMessage(5)};
    const QString openError =
        ErrorBoxText(EFOpenError(fullPath(name), SystemErrorText(planted ? EACCES : ENOTSUP)).Message());
    const QString folderError = ErrorBoxText(EFCreateError(fullPath(name), SystemErrorText(EISDIR)).Message());

    const QStringList startBoxes = program.start();
    if (refused)
        QCOMPARE(startBoxes, QStringList{openError}); // the preload stops there
    else if (kind == QLatin1String("link"))
        QCOMPARE(startBoxes, others);
    else
        QCOMPARE(startBoxes, QStringList{missingFileMessage(1)} + others);

    const QStringList showBoxes = program.click(1);
    if (refused)
        QCOMPARE(showBoxes, QStringList{openError});
    else if (kind == QLatin1String("link"))
        QCOMPARE(showBoxes, QStringList());
    else
        QCOMPARE(showBoxes, QStringList{missingFileMessage(1)});
    QVERIFY(Form2->Visible());
    QPlainTextEdit *edit = editOf(1);
    edit->moveCursor(QTextCursor::Start);
    QTest::keyClicks(edit, QStringLiteral("typed "));
    const QStringList entriesBefore = entriesOf(program.dir().path());

    const QStringList closeBoxes = program.close(Form2);
    struct stat info;
    QCOMPARE(::lstat(encoded.constData(), &info), 0);
    if (kind == QLatin1String("folder")) {
        QCOMPARE(closeBoxes, QStringList{folderError});
        QVERIFY(Form2->Visible());
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(entriesOf(path), QStringList());
        QCOMPARE(Form2->Memo1->Text(), QStringLiteral("typed "));
    } else if (refused) {
        // Refused at the load, the note took no typing and is not saved.
        QCOMPARE(closeBoxes, QStringList());
        QVERIFY(!Form2->Visible());
        QVERIFY(planted ? S_ISLNK(info.st_mode) : S_ISFIFO(info.st_mode));
        QCOMPARE(Form2->Memo1->Text(), QString());
        if (planted) {
            QCOMPARE(program.close(Form1), QStringList());
            QCOMPARE(readFileBytes(target), QByteArray("linked\n"));
        }
    } else {
        QCOMPARE(closeBoxes, QStringList());
        QVERIFY(!Form2->Visible());
        QVERIFY(S_ISLNK(info.st_mode));
        QCOMPARE(readFileBytes(target),
                 kind == QLatin1String("link") ? QByteArray("typed linked\r\n") : QByteArray("typed "));
        if (kind == QLatin1String("link")) {
            struct stat targetInfo;
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &targetInfo), 0);
            QCOMPARE(targetInfo.st_mode & 07777, mode_t(0640));
        }
    }
    QCOMPARE(entriesOf(elsewhere),
             kind == QLatin1String("folder") || kind == QLatin1String("fifo")
                 ? QStringList()
                 : QStringList{QStringLiteral("target.txt")});
    // The settings file comes when the geometry is saved, after a save that
    // went through.
    QStringList entriesAfter = entriesOf(program.dir().path());
    entriesAfter.removeAll(QStringLiteral("memobar.ini"));
    QCOMPARE(entriesAfter, entriesBefore);
}

MEMOBAR_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
