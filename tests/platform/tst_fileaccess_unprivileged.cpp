// Whole-file reads and safe writes where permissions and odd entries decide:
// read-only files and folders, unreadable files, FIFOs, folders and links,
// and files that a new file could not replace without changing what they
// are.
// Runs as an unprivileged user, for whom permissions are enforced.
#include "Exceptions.h"
#include "FileAccess.h"
#include "IniFiles.h"
#include "PrivateProfile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Changes a file's or folder's mode and puts the old one back on scope exit,
// so that the temporary folder can be removed afterwards.
class ScopedMode {
public:
    ScopedMode(const QString &path, mode_t mode) : path_(QFile::encodeName(path))
    {
        struct stat info;
        if (::stat(path_.constData(), &info) != 0)
            return;
        previous_ = info.st_mode & 07777;
        ok_ = ::chmod(path_.constData(), mode) == 0;
    }
    ~ScopedMode()
    {
        if (ok_)
            ::chmod(path_.constData(), previous_);
    }
    ScopedMode(const ScopedMode &) = delete;
    ScopedMode &operator=(const ScopedMode &) = delete;
    bool ok() const { return ok_; }

private:
    QByteArray path_;
    mode_t previous_ = 0;
    bool ok_ = false;
};

const QByteArray oldContent = "[Form]\r\nLeft=1\r\n";

} // namespace

class TestFileAccessUnprivileged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedWrite_data();
    void refusedWrite();
    void savedInPlace_data();
    void savedInPlace();
    void unreadableFile_data();
    void unreadableFile();
    void refusedSettingsWriteThrowsNamingPath();
    void settingsBesideAClosedFolder_data();
    void settingsBesideAClosedFolder();
    void entryThatIsNoRegularFile_data();
    void entryThatIsNoRegularFile();
    void danglingLinkGetsItsTarget_data();
    void danglingLinkGetsItsTarget();
};

void TestFileAccessUnprivileged::initTestCase()
{
    // Root, or anyone with its capabilities, passes every permission check,
    // and the refusals below would not happen. Ask the system rather than
    // the user ID: root of a user namespace with its capabilities dropped
    // is held to permissions too.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString probe = dir.filePath(QStringLiteral("probe"));
    writeFileBytes(probe, "x");
    QCOMPARE(::chmod(QFile::encodeName(probe).constData(), 0), 0);
    QVERIFY2(::access(QFile::encodeName(probe).constData(), R_OK) != 0,
             "permissions are not enforced for this user; run the test through tests/run-unprivileged.sh");
}

void TestFileAccessUnprivileged::refusedWrite_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("fileExists");

    QTest::newRow("read-only file") << 0444 << 0755 << false << true;
    QTest::newRow("read-only file through a link") << 0444 << 0755 << true << true;
    QTest::newRow("new file in a read-only folder") << 0644 << 0555 << false << false;
    QTest::newRow("new file through a link into a read-only folder") << 0644 << 0555 << true << false;
}

// A file the user may not replace is refused before anything is created,
// and everything stays as it was.
void TestFileAccessUnprivileged::refusedWrite()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, throughLink);
    QFETCH(bool, fileExists);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString file = folder + QStringLiteral("/Memo1.txt");
    if (fileExists) {
        writeFileBytes(file, oldContent);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
    }
    const QString link = dir.filePath(QStringLiteral("link"));
    if (throughLink)
        QVERIFY(makeLink(file, link));
    const ScopedMode lockedFolder(folder, mode_t(folderMode));
    QVERIFY(lockedFolder.ok());

    String reason;
    QCOMPARE(WriteWholeFileSafely(throughLink ? link : file, "new content", &reason), WriteStatus::CreateFailed);
    QCOMPARE(reason, SystemErrorText(EACCES));
    QCOMPARE(entriesOf(folder), fileExists ? QStringList{QStringLiteral("Memo1.txt")} : QStringList());
    if (fileExists)
        QCOMPARE(readFileBytes(file), oldContent);
    if (throughLink)
        QVERIFY(QFileInfo(link).isSymLink());
}

void TestFileAccessUnprivileged::savedInPlace_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("hardLinked"); // a second name in another folder
    QTest::addColumn<int>("newSize");

    QTest::newRow("writable note in a read-only folder, shorter") << 0555 << false << 10;
    QTest::newRow("writable note in a read-only folder, longer") << 0555 << false << 100 * 1024;
    QTest::newRow("writable note in a read-only folder, emptied") << 0555 << false << 0;
    QTest::newRow("hard-linked note, shorter") << 0755 << true << 10;
    QTest::newRow("hard-linked note, longer") << 0755 << true << 100 * 1024;
}

// A note that a new file cannot replace without changing what it is, is
// saved in place: the same file, under every name it has, with the new
// content exactly and nothing left beside it.
void TestFileAccessUnprivileged::savedInPlace()
{
    QFETCH(int, folderMode);
    QFETCH(bool, hardLinked);
    QFETCH(int, newSize);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")) && QDir(dir.path()).mkdir(QStringLiteral("other")));
    const QString file = dir.filePath(QStringLiteral("folder/Memo1.txt"));
    const QString otherName = dir.filePath(QStringLiteral("other/Memo1.txt"));
    QByteArray old(4096, Qt::Uninitialized);
    for (int i = 0; i < old.size(); ++i)
        old[i] = char('a' + i % 26);
    writeFileBytes(file, old);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    if (hardLinked)
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(otherName).constData()), 0);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    const ScopedMode lockedFolder(dir.filePath(QStringLiteral("folder")), mode_t(folderMode));
    QVERIFY(lockedFolder.ok());

    QByteArray content(newSize, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char('A' + i % 23);
    String reason;
    QCOMPARE(WriteWholeFileSafely(file, content.toStdString(), &reason), WriteStatus::Ok);
    QCOMPARE(readFileBytes(file), content);
    if (hardLinked)
        QCOMPARE(readFileBytes(otherName), content);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("folder"))), QStringList{QStringLiteral("Memo1.txt")});
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("other"))),
             hardLinked ? QStringList{QStringLiteral("Memo1.txt")} : QStringList());
}

void TestFileAccessUnprivileged::unreadableFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("no permissions") << 0000;
    QTest::newRow("write-only") << 0200;
}

// A file that cannot be read gives its reason, and a settings write refuses
// to replace it: writing it from nothing would lose its other lines.
void TestFileAccessUnprivileged::unreadableFile()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("memobar.ini"));
    writeFileBytes(path, oldContent);
    const ScopedMode fileMode(path, mode_t(mode));
    QVERIFY(fileMode.ok());

    RawBytes bytes = "untouched";
    String reason;
    QCOMPARE(ReadWholeFile(path, bytes, &reason), ReadStatus::Failed);
    QCOMPARE(reason, SystemErrorText(EACCES));
    QCOMPARE(bytes, RawBytes("untouched"));

    QCOMPARE(GetPrivateProfileString("Form", "Left", "default", path), RawBytes("default"));
    reason.clear();
    QVERIFY(!WritePrivateProfileString("Form", "Left", "2", path, &reason));
    QCOMPARE(reason, SystemErrorText(EACCES));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(readFileBytes(path), oldContent);
}

void TestFileAccessUnprivileged::refusedSettingsWriteThrowsNamingPath()
{
    ScopedWorkingDir dir;
    QVERIFY(dir.isValid());
    writeFileBytes(dir.iniPath(), oldContent);
    const ScopedMode readOnly(dir.iniPath(), 0444);
    QVERIFY(readOnly.ok());

    // A relative name, so that the message has to make the path full.
    TIniFile ini(QFileInfo(dir.iniPath()).fileName());
    try {
        ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), 2);
        ini.UpdateFile();
        QFAIL("the write went through");
    } catch (const EIniFileException &e) {
        QVERIFY2(e.Message().contains(QLatin1Char('"') + dir.iniPath() + QLatin1Char('"')), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(SystemErrorText(EACCES)), qPrintable(e.Message()));
    }
    QCOMPARE(readFileBytes(dir.iniPath()), oldContent);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("memobar.ini")});
}

void TestFileAccessUnprivileged::settingsBesideAClosedFolder_data()
{
    QTest::addColumn<int>("fileMode"); // of the settings file in the closed folder; -1: there is none
    // XDG_CONFIG_HOME: "config" (a folder of the test's), "unset", "relative"
    // (which does not count) or "closed" (a folder the user may not write).
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QByteArray>("ownCopy");       // after the write; empty: none is made
    QTest::addColumn<bool>("refused");             // the write fails, naming the file it could not write
    QTest::addColumn<QByteArray>("settingsAfter"); // empty: the settings file stays as it was

    const QByteArray fromNothing = "[Form]\r\nTop=5\r\n";
    const QByteArray withTop = "[Form]\r\nLeft=1\r\nTop=5\r\n[Other]\r\nKey=v\r\n";
    QTest::newRow("no settings file") << -1 << "config" << fromNothing << false << QByteArray();
    QTest::newRow("read-only settings file: copied") << 0444 << "unset" << withTop << false << QByteArray();
    QTest::newRow("unreadable settings file") << 0000 << "relative" << fromNothing << false << QByteArray();
    QTest::newRow("own copy cannot be made") << -1 << "closed" << QByteArray() << true << QByteArray();
    // A settings file the user may write is the one to write: in place, as
    // the closed folder takes no new file.
    QTest::newRow("writable settings file") << 0644 << "config" << QByteArray() << false << withTop;
}

// A program folder the user may not write, as a system-wide install has:
// the settings go to the user's own copy, which reads take once it exists.
void TestFileAccessUnprivileged::settingsBesideAClosedFolder()
{
    QFETCH(int, fileMode);
    QFETCH(QString, configHome);
    QFETCH(QByteArray, ownCopy);
    QFETCH(bool, refused);
    QFETCH(QByteArray, settingsAfter);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("bin")) && root.mkdir(QStringLiteral("home"))
            && root.mkdir(QStringLiteral("config")));
    const QString settings = dir.filePath(QStringLiteral("bin/memobar.ini"));
    const QByteArray systemWide = "[Form]\r\nLeft=1\r\n[Other]\r\nKey=v\r\n";
    if (fileMode >= 0) {
        writeFileBytes(settings, systemWide);
        QCOMPARE(::chmod(QFile::encodeName(settings).constData(), mode_t(fileMode)), 0);
    }
    const ScopedMode closedBin(dir.filePath(QStringLiteral("bin")), 0555);
    QVERIFY(closedBin.ok());
    const ScopedMode closedConfig(dir.filePath(QStringLiteral("config")), configHome == "closed" ? 0555 : 0755);
    QVERIFY(closedConfig.ok());

    ScopedEnvironment environment;
    environment.set("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    if (configHome == QLatin1String("unset"))
        environment.unset("XDG_CONFIG_HOME");
    else
        environment.set("XDG_CONFIG_HOME",
                        configHome == QLatin1String("relative")
                            ? QByteArray("config")
                            : QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString ownFolder = configHome == QLatin1String("unset") || configHome == QLatin1String("relative")
        ? dir.filePath(QStringLiteral("home/.config/memobar"))
        : dir.filePath(QStringLiteral("config/memobar"));
    const QString own = ownFolder + QStringLiteral("/memobar.ini");

    {
        TIniFile ini(settings);
        // Until the own copy exists, the settings file is read where it is.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1),
                 fileMode == 0444 || fileMode == 0644 ? 1 : -1);
        ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), 5);
        try {
            ini.UpdateFile();
            QVERIFY2(!refused, "the write went through");
        } catch (const EIniFileException &e) {
            QVERIFY2(refused, qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QLatin1Char('"') + own + QLatin1Char('"')), qPrintable(e.Message()));
        }
    }
    if (ownCopy.isEmpty()) {
        QVERIFY(!QFileInfo::exists(ownFolder));
    } else {
        QCOMPARE(readFileBytes(own), ownCopy);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(ownFolder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QCOMPARE(TIniFile(settings).ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), 5);
    }
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("bin"))),
             fileMode >= 0 ? QStringList{QStringLiteral("memobar.ini")} : QStringList());
    if (fileMode >= 0) {
        QVERIFY(::chmod(QFile::encodeName(settings).constData(), 0600) == 0);
        QCOMPARE(readFileBytes(settings), settingsAfter.isEmpty() ? systemWide : settingsAfter);
    }
}

void TestFileAccessUnprivileged::entryThatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existingNonDirectory");
    QTest::addColumn<int>("error");

    QTest::newRow("fifo") << QStringLiteral("fifo") << true << int(ENOTSUP);
    QTest::newRow("folder") << QStringLiteral("folder") << false << int(EISDIR);
    QTest::newRow("link to a folder") << QStringLiteral("link to folder") << false << int(EISDIR);
    QTest::newRow("link loop") << QStringLiteral("loop") << false << int(ELOOP);
}

// Neither read nor replaced, and reading a FIFO that nobody writes to does
// not wait for a writer.
void TestFileAccessUnprivileged::entryThatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, existingNonDirectory);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("Memo1.txt"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Memo1.txt")));
    } else if (kind == QLatin1String("link to folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(makeLink(QStringLiteral("folder"), path));
    } else {
        QVERIFY(makeLink(QStringLiteral("other"), path));
        QVERIFY(makeLink(QStringLiteral("Memo1.txt"), dir.filePath(QStringLiteral("other"))));
    }
    const QStringList before = entriesOf(dir.path());

    QCOMPARE(IsExistingNonDirectory(path), existingNonDirectory);
    RawBytes bytes;
    String reason;
    QCOMPARE(ReadWholeFile(path, bytes, &reason), ReadStatus::Failed);
    QCOMPARE(reason, SystemErrorText(error));
    reason.clear();
    QCOMPARE(WriteWholeFileSafely(path, "new content", &reason), WriteStatus::CreateFailed);
    QCOMPARE(reason, SystemErrorText(error));
    QCOMPARE(entriesOf(dir.path()), before);
    if (kind == QLatin1String("fifo")) {
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }
}

void TestFileAccessUnprivileged::danglingLinkGetsItsTarget_data()
{
    // The link's target, and where that is from the temporary folder.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("created");

    QTest::newRow("relative") << QStringLiteral("sub/target.txt") << QStringLiteral("sub/target.txt");
    QTest::newRow("absolute") << QStringLiteral("@/sub/target.txt") << QStringLiteral("sub/target.txt");
    QTest::newRow("through a second link") << QStringLiteral("sub/second") << QStringLiteral("sub/target.txt");
}

// A link whose file is gone reads as a missing file; saving creates the file
// it points to and keeps the link.
void TestFileAccessUnprivileged::danglingLinkGetsItsTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, created);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString link = dir.filePath(QStringLiteral("Memo1.txt"));
    QVERIFY(makeLink(QString(target).replace(QLatin1Char('@'), dir.path()), link));
    QVERIFY(makeLink(QStringLiteral("target.txt"), dir.filePath(QStringLiteral("sub/second"))));

    QVERIFY(!IsExistingNonDirectory(link));
    RawBytes bytes;
    String reason;
    QCOMPARE(ReadWholeFile(link, bytes, &reason), ReadStatus::Missing);

    QCOMPARE(WriteWholeFileSafely(link, "new content", &reason), WriteStatus::Ok);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFileBytes(dir.filePath(created)), QByteArray("new content"));
    QCOMPARE(ReadWholeFile(link, bytes, &reason), ReadStatus::Ok);
    QCOMPARE(bytes, RawBytes("new content"));
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("sub"))),
             (QStringList{QStringLiteral("second"), QStringLiteral("target.txt")}));
}

QTEST_GUILESS_MAIN(TestFileAccessUnprivileged)
#include "tst_fileaccess_unprivileged.moc"
