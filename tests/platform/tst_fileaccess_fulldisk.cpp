// Safe writes on a full disk: a small tmpfs that tests/run-on-tmpfs.sh
// mounts and names in MEMOBAR_TMPFS.
#include "Exceptions.h"
#include "FileAccess.h"
#include "IniFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// Bytes that differ from one position to the next, so that a file cut short
// or shifted anywhere does not compare equal.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

} // namespace

class TestFileAccessFullDisk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeLargerThanDisk_data();
    void writeLargerThanDisk();
    void settingsWriteOnFullDiskThrows();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFileAccessFullDisk::init()
{
    const QString tmpfs = qEnvironmentVariable("MEMOBAR_TMPFS");
    QVERIFY2(!tmpfs.isEmpty(), "MEMOBAR_TMPFS is not set; run the test through tests/run-on-tmpfs.sh");
    dir_ = std::make_unique<QTemporaryDir>(tmpfs + QStringLiteral("/fulldisk-XXXXXX"));
    QVERIFY2(dir_->isValid(), qPrintable(dir_->errorString()));
}

void TestFileAccessFullDisk::cleanup()
{
    dir_.reset();
}

void TestFileAccessFullDisk::writeLargerThanDisk_data()
{
    QTest::addColumn<bool>("oldFileExists");
    // A second name, so that the file is written in place.
    QTest::addColumn<bool>("hardLinked");
    QTest::newRow("replacing a file") << true << false;
    QTest::newRow("creating a file") << false << false;
    QTest::newRow("writing a hard-linked file in place") << true << true;
}

// The write fails with the system's reason, the old file is whole (under
// each of its names), and the space of the half-written new file or of what
// was reserved is given back: a write that fits succeeds right after.
void TestFileAccessFullDisk::writeLargerThanDisk()
{
    QFETCH(bool, oldFileExists);
    QFETCH(bool, hardLinked);
    const QString path = dir_->filePath(QStringLiteral("Memo1.txt"));
    const QString otherName = dir_->filePath(QStringLiteral("other.txt"));
    const QByteArray old = pattern(48 * 1024, 'a');
    if (oldFileExists)
        writeFileBytes(path, old);
    if (hardLinked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
    const QStringList entries = entriesOf(dir_->path());

    String reason;
    const QByteArray tooLarge = pattern(2 * 1024 * 1024, 'b');
    QCOMPARE(WriteWholeFileSafely(path, tooLarge.toStdString(), &reason), WriteStatus::WriteFailed);
    QCOMPARE(reason, SystemErrorText(ENOSPC));
    QCOMPARE(entriesOf(dir_->path()), entries);
    if (oldFileExists)
        QCOMPARE(readFileBytes(path), old);
    if (hardLinked)
        QCOMPARE(readFileBytes(otherName), old);

    const QByteArray fits = pattern(256 * 1024, 'c');
    QCOMPARE(WriteWholeFileSafely(path, fits.toStdString(), &reason), WriteStatus::Ok);
    QCOMPARE(readFileBytes(path), fits);
    if (hardLinked)
        QCOMPARE(readFileBytes(otherName), fits);
    QCOMPARE(entriesOf(dir_->path()), oldFileExists ? entries : QStringList{QStringLiteral("Memo1.txt")});
}

void TestFileAccessFullDisk::settingsWriteOnFullDiskThrows()
{
    const QString path = dir_->filePath(QStringLiteral("memobar.ini"));
    const QByteArray old = "; mine\r\n[Form]\r\nLeft=1\r\n";
    writeFileBytes(path, old);
    const QString filler = dir_->filePath(QStringLiteral("filler"));
    QVERIFY(fillFileSystem(filler));

    TIniFile ini(path);
    try {
        ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), 2);
        ini.UpdateFile();
        QFAIL("the write went through");
    } catch (const EIniFileException &e) {
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(SystemErrorText(ENOSPC)), qPrintable(e.Message()));
    }
    QCOMPARE(readFileBytes(path), old);
    QCOMPARE(entriesOf(dir_->path()), (QStringList{QStringLiteral("filler"), QStringLiteral("memobar.ini")}));
}

QTEST_GUILESS_MAIN(TestFileAccessFullDisk)
#include "tst_fileaccess_fulldisk.moc"
