// The settings-file accessor on real files: new files, edits in place, files
// edited by hand, symbolic links and permissions.
#include "Exceptions.h"
#include "IniFiles.h"
#include "PrivateProfile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the process's umask and puts the old one back on scope exit.
class ScopedUmask {
public:
    // umask(2) installs the new mask and returns the one it replaces, so a single call both sets
    // and saves. The mask belongs to the whole process, not to a thread, so it also applies to
    // files made elsewhere while the object lives.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the old mask at the end of its own scope, while the first object is
    // still meant to hold the new one.
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t previous_;
};

// Follows symbolic links, as stat(2) does. The failure value mode_t(-1) has bits outside 07777, so
// it can't equal a mode that a test expects.
mode_t modeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    // Drops the file type and keeps the permission, set-ID and sticky bits: a regular file's
    // 0100644 becomes 0644.
    return info.st_mode & 07777;
}

// The geometry save of one window, as the close handlers make it.
void writeGeometry(const QString &path, const QString &section, int left, int top, int width, int height)
{
    TIniFile ini(path);
    ini.WriteInteger(section, QStringLiteral("Left"), left);
    ini.WriteInteger(section, QStringLiteral("Top"), top);
    ini.WriteInteger(section, QStringLiteral("Width"), width);
    ini.WriteInteger(section, QStringLiteral("Height"), height);
    // A refused write comes out of this call as an EIniFileException, as fileAboveTheLimit shows,
    // so a caller that expects the refusal has to guard this step.
    ini.UpdateFile();
}

} // namespace

// Checks TIniFile against the bytes that end up on disk. Each test works in a temporary folder of
// its own, prepares or omits the settings file there, runs an accessor over it and compares the
// result, so the tests share no state and can run in any order. QtTest runs a test that has a
// matching _data function once per row. Most writes go through writeGeometry, which makes four
// values out of one accessor and one UpdateFile.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void newFileHoldsCrLfLinesInWriteOrder();
    void releaseReplacesTheFileOnce();
    void existingValuesReplacedInPlace();
    void handEditedFileKeepsEveryOtherByte_data();
    void handEditedFileKeepsEveryOtherByte();
    void readInteger_data();
    void readInteger();
    void fileReadOncePerAccessor();
    void fileAboveTheLimit_data();
    void fileAboveTheLimit();
    void symbolicLinkKeepsItsLink_data();
    void symbolicLinkKeepsItsLink();
    void permissionsKept();
    void newFileModeFollowsUmask_data();
    void newFileModeFollowsUmask();
};

void TestIniFile::newFileHoldsCrLfLinesInWriteOrder()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));

    // No file exists yet, so this covers creating the file, the section header and the four lines
    // at once.
    writeGeometry(path, QStringLiteral("Form2"), 10, -20, 300, 400);
    QCOMPARE(readFileBytes(path), QByteArray("[Form2]\r\nLeft=10\r\nTop=-20\r\nWidth=300\r\nHeight=400\r\n"));
    // INT_MIN and INT_MAX are the ends of the range. "Form" is also the beginning of "Form2",
    // which already stands in the file, so a section search by prefix would overwrite Form2's
    // values instead of adding a section.
    writeGeometry(path, QStringLiteral("Form"), INT_MIN, INT_MAX, 0, -1);
    QCOMPARE(readFileBytes(path),
             QByteArray("[Form2]\r\nLeft=10\r\nTop=-20\r\nWidth=300\r\nHeight=400\r\n"
                        "[Form]\r\nLeft=-2147483648\r\nTop=2147483647\r\nWidth=0\r\nHeight=-1\r\n"));

    TIniFile ini(path);
    // The default 99 is stored nowhere in the file, so a lookup that misses can't pass for a hit.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Form2"), QStringLiteral("Top"), 99), -20);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), 99), INT_MIN);
    // Nothing may remain beside the settings file, such as a temporary file used for the
    // replacement.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
}

void TestIniFile::releaseReplacesTheFileOnce()
{
    // However many values one accessor writes, releasing it puts one new
    // file in the old one's place, and writing nothing touches nothing.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    writeFileBytes(path, "[Form]\r\nLeft=1\r\n");
    // Non-blocking, so that read() fails once the queue is empty, which ends the loop in
    // eventsOfKind; a blocking descriptor would hang there. The file was written before the watch
    // exists, so its own creation isn't counted.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The folder is watched and not the file, because a watch on the file would stay with the old
    // inode when a new file is renamed over it. IN_MOVED_TO reports that rename.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_MOVED_TO | IN_CREATE) >= 0);
    // Empties the queue and counts the events of the given kinds. Events of other kinds are
    // consumed too, so each call tells only what happened since the one before.
    auto eventsOfKind = [watch](uint32_t kind) {
        int count = 0;
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of the struct.
        alignas(struct inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(watch, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(p);
                count += (event->mask & kind) != 0;
                // A record is the fixed header and then len bytes of padded name, so the next one
                // starts after both. Stepping by the header alone would land inside the name.
                p += sizeof(struct inotify_event) + event->len;
            }
        }
        return count;
    };

    writeGeometry(path, QStringLiteral("Form3"), 1, 2, 3, 4);
    // Four values, one UpdateFile and the accessor's destruction make one rename in all. The call
    // also clears away any creation events of that write, so the check after the read starts from
    // an empty queue.
    QCOMPARE(eventsOfKind(IN_MOVED_TO), 1);
    {
        TIniFile reader(path);
        QCOMPARE(reader.ReadInteger(QStringLiteral("Form3"), QStringLiteral("Height"), -1), 4);
    }
    QCOMPARE(eventsOfKind(IN_MOVED_TO | IN_CREATE), 0);
    ::close(watch);
    QCOMPARE(readFileBytes(path),
             QByteArray("[Form]\r\nLeft=1\r\n[Form3]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n"));
}

void TestIniFile::existingValuesReplacedInPlace()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    // Form2 has a Left of its own behind the edited section, which shows whether the edit stays
    // within Form.
    writeFileBytes(path, "[Form]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n[Form2]\r\nLeft=5\r\n");

    // Three of the new values are longer than the old ones, such as 1 becoming 100, so the bytes
    // behind them have to move rather than be overwritten.
    writeGeometry(path, QStringLiteral("Form"), 100, 200, 3000, 40);
    QCOMPARE(readFileBytes(path),
             QByteArray("[Form]\r\nLeft=100\r\nTop=200\r\nWidth=3000\r\nHeight=40\r\n[Form2]\r\nLeft=5\r\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
}

void TestIniFile::handEditedFileKeepsEveryOtherByte_data()
{
    // The whole text is built with this ending, so the added Height line must also take its ending
    // from the file. With "lf", a "\r\n" there would fail the comparison.
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("cr lf") << QByteArray("\r\n");
    QTest::newRow("lf") << QByteArray("\n");
    QTest::newRow("cr") << QByteArray("\r");
}

void TestIniFile::handEditedFileKeepsEveryOtherByte()
{
    QFETCH(QByteArray, eol);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));

    // Written with "\n"; each row puts its own line ending in. The last line
    // has no ending, as an editor may leave it.
    const QByteArray before = QByteArray("; memobar, window positions\n"
                                         "\n"
                                         "[Colours]\n"
                                         "Left=blue\n"
                                         "\n"
                                         "  [ form ]  \n"
                                         "left = 17\n"
                                         "\tTOP\t=\t\"18\"\n"
                                         "; the width comes next\n"
                                         "Width=abc\n"
                                         "\n"
                                         "\n"
                                         "[Form2]\n"
                                         "Height=4")
                                  .replace("\n", eol);
    // Only the values change. The section matches as "[ form ]" and the key as "TOP", and their
    // case and spacing stay; the quoted "18" becomes a bare 0, and abc is replaced like a number.
    // Height is missing from the section, so it goes right after Width, ahead of the blank lines,
    // and the Height in Form2 stays 4. The last line still has no ending.
    const QByteArray after = QByteArray("; memobar, window positions\n"
                                        "\n"
                                        "[Colours]\n"
                                        "Left=blue\n"
                                        "\n"
                                        "  [ form ]  \n"
                                        "left = -8\n"
                                        "\tTOP\t=\t0\n"
                                        "; the width comes next\n"
                                        "Width=640\n"
                                        "Height=480\n"
                                        "\n"
                                        "\n"
                                        "[Form2]\n"
                                        "Height=4")
                                 .replace("\n", eol);
    writeFileBytes(path, before);

    writeGeometry(path, QStringLiteral("Form"), -8, 0, 640, 480);
    QCOMPARE(readFileBytes(path), after);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
}

// 777 is the default that readInteger passes, so a row expecting it says that the value counts as
// not set.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");

    // Left=5 in the section before shows whether a search strays: "missing key" would then give 5
    // instead of 777.
    const QByteArray head = "[Other]\r\nLeft=5\r\n[Form]\r\n";
    QTest::newRow("missing file") << false << QByteArray() << 777;
    QTest::newRow("missing section") << true << QByteArray("[Other]\r\nLeft=5\r\n") << 777;
    QTest::newRow("missing key") << true << head + "Top=5\r\n" << 777;
    QTest::newRow("decimal") << true << head + "Left=-40\r\n" << -40;
    // -1 is an ordinary stored value and must not be taken for a sign that nothing was found.
    QTest::newRow("stored -1") << true << head + "Left=-1\r\n" << -1;
    QTest::newRow("hexadecimal") << true << head + "Left=0x10\r\n" << 16;
    QTest::newRow("quoted") << true << head + "Left=\"12\"\r\n" << 12;
    QTest::newRow("other case") << true << QByteArray("[FORM]\r\nLEFT=42\r\n") << 42;
    QTest::newRow("not a number") << true << head + "Left=abc\r\n" << 777;
    // The text has to be a number as a whole; the leading 12 isn't taken by itself.
    QTest::newRow("number with unit") << true << head + "Left=12px\r\n" << 777;
    QTest::newRow("empty value") << true << head + "Left=\r\n" << 777;
    // The length is given because the bytes begin with a NUL, at which a plain C string would end.
    // The bracket is cut off by a line break and the "=" has no key.
    QTest::newRow("binary garbage") << true << QByteArray("\0\xff[\r=\n]\0", 8) << 777;
}

void TestIniFile::readInteger()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    if (fileExists)
        writeFileBytes(path, content);

    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), 777), expected);
    // Reading and releasing the accessor write nothing.
    QCOMPARE(QFile::exists(path), fileExists);
}

// However many values an accessor reads, it reads the file once, and what
// it read answers them all; the next accessor reads the file as it is then.
void TestIniFile::fileReadOncePerAccessor()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    writeFileBytes(path, "[Form]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n");
    FileReads reads(path);

    TIniFile ini(path);
    // Constructing the accessor doesn't read the file; the first ReadInteger does.
    QCOMPARE(reads.take(), 0);
    const QStringList keys = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                              QStringLiteral("Height")};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), keys[i], -1), i + 1);
    QCOMPARE(reads.take(), 1);
    writeFileBytes(path, "[Form]\r\nLeft=9\r\n");
    // The file on disk has no Top any more, yet the accessor answers 2 from what it read before,
    // without a further read.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), 2);
    QCOMPARE(reads.take(), 0);

    TIniFile next(path);
    QCOMPARE(next.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1), 9);
    QCOMPARE(reads.take(), 1);
}

void TestIniFile::fileAboveTheLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("used");
    // The limit is inclusive: a file of exactly that many bytes is still used.
    QTest::newRow("at the limit") << qint64(SettingsFileByteLimit) << true;
    QTest::newRow("one byte more") << qint64(SettingsFileByteLimit) + 1 << false;
}

// A settings file of more than the limit is not read (every value reads as
// not set, said on standard error) and not written: the write is refused,
// naming the file, and the file keeps every byte.
void TestIniFile::fileAboveTheLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, used);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    // The rest is a hole of NUL bytes, which costs no disk.
    writeFileBytes(path, "[Form]\r\nLeft=5\r\n\r\n");
    // Extends the file to the wanted size. The text ends with an empty line, so the NUL bytes
    // begin on a line of their own and don't become part of Left's value.
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    StandardErrorCapture standardError;
    {
        TIniFile ini(path);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1), used ? 5 : -1);
    }
    QCOMPARE(standardError.text().contains("is not read"), !used);
    TIniFile ini(path);
    // Stands outside the try block, as the refusal is expected from UpdateFile and not from
    // setting a value.
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), 6);
    if (used) {
        ini.UpdateFile();
        return;
    }
    try {
        ini.UpdateFile();
        // QFAIL returns from the test, so the checks below run only after the exception was
        // caught.
        QFAIL("the write went through");
    } catch (const EIniFileException &e) {
        QVERIFY2(e.Message().contains(path) && e.Message().contains(SystemErrorText(EFBIG)), qPrintable(e.Message()));
    }
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A write puts a new file in place of the old one, which would give the path another inode
    // even if the bytes were the same.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
}

void TestIniFile::symbolicLinkKeepsItsLink_data()
{
    // Links to make, as pairs of the link's path and what it points to; "@"
    // stands for the temporary folder. They all lead from "memobar.ini" to
    // "real/settings.ini".
    QTest::addColumn<QStringList>("links");

    QTest::newRow("absolute") << QStringList{QStringLiteral("memobar.ini"), QStringLiteral("@/real/settings.ini")};
    QTest::newRow("relative") << QStringList{QStringLiteral("memobar.ini"), QStringLiteral("real/settings.ini")};
    // The second link's target is resolved from real/, where that link lies, and not from the
    // folder of memobar.ini.
    QTest::newRow("relative to the link's folder")
        << QStringList{QStringLiteral("memobar.ini"), QStringLiteral("real/link"), QStringLiteral("real/link"),
                       QStringLiteral("settings.ini")};
    // "../real/settings.ini" counts from sub/. Resolved from the folder of memobar.ini, it would
    // lead out of the temporary folder.
    QTest::newRow("chain through another folder")
        << QStringList{QStringLiteral("memobar.ini"), QStringLiteral("sub/link"), QStringLiteral("sub/link"),
                       QStringLiteral("../real/settings.ini")};
}

void TestIniFile::symbolicLinkKeepsItsLink()
{
    QFETCH(QStringList, links);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString real = dir.filePath(QStringLiteral("real/settings.ini"));
    writeFileBytes(real, "; mine\n[Form]\nLeft=1\n");
    for (int i = 0; i + 1 < links.size(); i += 2) {
        const QByteArray target = QFile::encodeName(QString(links[i + 1]).replace(QLatin1Char('@'), dir.path()));
        // symlink(2) doesn't look at the target, so memobar.ini can be made before the link it
        // points to.
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(dir.filePath(links[i])).constData()), 0);
    }

    writeGeometry(dir.filePath(QStringLiteral("memobar.ini")), QStringLiteral("Form"), 5, 6, 7, 8);
    // Renaming a new file over a link would leave a regular file in its place, so every link of
    // the chain is checked.
    for (int i = 0; i + 1 < links.size(); i += 2)
        QVERIFY2(QFileInfo(dir.filePath(links[i])).isSymLink(), qPrintable(links[i]));
    QCOMPARE(readFileBytes(real), QByteArray("; mine\n[Form]\nLeft=5\nTop=6\nWidth=7\nHeight=8\n"));
    // The empty name stands for the temporary folder itself. Names that begin with a dot count as
    // leftovers of the write, wherever in the chain it took place.
    for (const QString &folder : {QString(), QStringLiteral("real"), QStringLiteral("sub")}) {
        const QStringList left = entriesOf(dir.filePath(folder)).filter(QRegularExpression(QStringLiteral("^\\.")));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
}

void TestIniFile::permissionsKept()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    writeFileBytes(path, "[Form]\r\nLeft=1\r\n");
    // 0604 is not what a new file gets under the usual masks, 0644 for 022 and 0640 for 027, so
    // finding it afterwards shows that the old file's mode was carried over.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0604), 0);

    writeGeometry(path, QStringLiteral("Form"), 2, 3, 4, 5);
    QCOMPARE(modeOf(path), mode_t(0604));
    QCOMPARE(readFileBytes(path), QByteArray("[Form]\r\nLeft=2\r\nTop=3\r\nWidth=4\r\nHeight=5\r\n"));
}

// A new file gets 0666 without the bits of the mask: 0666 and 027 give 0640.
void TestIniFile::newFileModeFollowsUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("027") << 027 << 0640;
    QTest::newRow("000") << 0 << 0666;
}

void TestIniFile::newFileModeFollowsUmask()
{
    QFETCH(int, mask);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));

    // Made after the temporary folder, so the mask applies to the settings file but not to the
    // folder, and the old mask is back before the folder is removed.
    const ScopedUmask umask(static_cast<mode_t>(mask));
    writeGeometry(path, QStringLiteral("Form"), 1, 2, 3, 4);
    QCOMPARE(modeOf(path), static_cast<mode_t>(expected));
}

// Runs with a QCoreApplication, so the tests need no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
