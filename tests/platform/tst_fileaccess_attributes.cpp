// Safe writes keep a note's ACL, its mode and its extended attributes, as
// getfacl and the attributes themselves show them before and after the save,
// on a file system that has them: a tmpfs that tests/run-on-tmpfs.sh mounts
// and names in MEMOBAR_TMPFS. The test runs as root, which prepares the
// files; the saves run as the user nobody, who owns them.
#include "Exceptions.h"
#include "FileAccess.h"
#include "OtherUsers.h"
#include "TestSupport.h"

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// What getfacl says of `path`, or why it could not.
QByteArray aclOf(const QString &path)
{
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("--absolute-names"), path});
    if (!getfacl.waitForFinished(10000) || getfacl.exitCode() != 0)
        return "getfacl failed: " + getfacl.readAllStandardError();
    return getfacl.readAllStandardOutput();
}

bool setAcl(const QStringList &arguments)
{
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), arguments);
    const bool done = setfacl.waitForFinished(10000) && setfacl.exitCode() == 0;
    if (!done)
        qWarning("setfacl %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 setfacl.readAllStandardError().constData());
    return done;
}

// Every extended attribute of `path` and its value, one a line.
QByteArray attributesOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(4096, '\0');
    const ssize_t size = ::listxattr(name.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return "listxattr failed";
    names.truncate(size);
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    std::sort(list.begin(), list.end());
    QByteArray all;
    for (const QByteArray &attribute : list) {
        QByteArray value(4096, '\0');
        const ssize_t got = ::getxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        all += attribute + '=' + (got < 0 ? QByteArray("?") : value.left(got).toHex()) + '\n';
    }
    return all;
}

} // namespace

class TestFileAccessAttributes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void attributesKept_data();
    void attributesKept();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    LocalUser user_{};
};

void TestFileAccessAttributes::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MEMOBAR_TMPFS"),
             "MEMOBAR_TMPFS is not set; run the test through tests/run-on-tmpfs.sh");
    if (!mayActAsOtherUsers())
        QSKIP("needs root of the whole system, with the user nobody, to prepare the files of another user");
    user_ = *localUser("nobody");
}

void TestFileAccessAttributes::init()
{
    dir_ =
        std::make_unique<QTemporaryDir>(qEnvironmentVariable("MEMOBAR_TMPFS") + QStringLiteral("/attributes-XXXXXX"));
    QVERIFY2(dir_->isValid(), qPrintable(dir_->errorString()));
    QVERIFY(giveTo(dir_->path(), user_));
}

void TestFileAccessAttributes::cleanup()
{
    dir_.reset();
}

void TestFileAccessAttributes::attributesKept_data()
{
    // setfacl arguments for the note and for its folder (default ACLs),
    // empty for none; and an attribute of the user's namespace to set.
    QTest::addColumn<QStringList>("noteAcl");
    QTest::addColumn<QStringList>("folderAcl");
    QTest::addColumn<QByteArray>("attribute");

    // The mask (rw-) is wider than the owning group's entry (r--): a mode
    // taken from the mask would give the group write access.
    QTest::newRow("access ACL") << QStringList{QStringLiteral("-m"), QStringLiteral("u:daemon:rw-,g::r--,o::---")}
                                << QStringList() << QByteArray();
    QTest::newRow("default ACL of the folder, none of the note's own")
        << QStringList() << QStringList{QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:daemon:rwx")}
        << QByteArray();
    QTest::newRow("default ACL of the folder and the note's own")
        << QStringList{QStringLiteral("-m"), QStringLiteral("g:daemon:r--")}
        << QStringList{QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:daemon:rwx")} << QByteArray();
    QTest::newRow("attribute of the user's") << QStringList() << QStringList() << QByteArray("user.colour");
}

void TestFileAccessAttributes::attributesKept()
{
    QFETCH(QStringList, noteAcl);
    QFETCH(QStringList, folderAcl);
    QFETCH(QByteArray, attribute);
    const QString note = dir_->filePath(QStringLiteral("Memo1.txt"));
    writeFileBytes(note, "old text\n");
    QVERIFY(giveTo(note, user_));
    QCOMPARE(::chmod(QFile::encodeName(note).constData(), 0640), 0);
    if (!noteAcl.isEmpty())
        QVERIFY(setAcl(noteAcl + QStringList{note}));
    if (!folderAcl.isEmpty())
        QVERIFY(setAcl(folderAcl + QStringList{dir_->path()}));
    if (!attribute.isEmpty())
        QCOMPARE(::setxattr(QFile::encodeName(note).constData(), attribute.constData(), "blue", 4, 0), 0);
    const QByteArray aclBefore = aclOf(note);
    const QByteArray attributesBefore = attributesOf(note);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(note).constData(), &before), 0);

    const QByteArray saved = runAs(user_, [&] {
        String reason;
        return WriteWholeFileSafely(note, "new text\r\n", &reason) == WriteStatus::Ok ? QByteArray("saved")
                                                                                      : reason.toUtf8();
    });
    QCOMPARE(saved, QByteArray("saved"));
    QCOMPARE(readFileBytes(note), QByteArray("new text\r\n"));
    QCOMPARE(aclOf(note), aclBefore);
    QCOMPARE(attributesOf(note), attributesBefore);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(note).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(entriesOf(dir_->path()), QStringList{QStringLiteral("Memo1.txt")});
}

QTEST_GUILESS_MAIN(TestFileAccessAttributes)
#include "tst_fileaccess_attributes.moc"
