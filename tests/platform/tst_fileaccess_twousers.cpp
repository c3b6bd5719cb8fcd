// Whole-file reads and safe writes where the files of one user meet another:
// symbolic links planted in shared folders, links put in a note's place
// after it was read, and notes that belong to another user. The test runs as
// root, prepares the files and gives them to their owners; the reads and
// writes run as the user nobody (or as root, where root is the one who
// saves), the other user is daemon.
#include "Exceptions.h"
#include "FileAccess.h"
#include "OtherUsers.h"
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

QString describe(WriteStatus status, const String &reason)
{
    switch (status) {
    case WriteStatus::Ok:
        return QStringLiteral("saved");
    case WriteStatus::CreateFailed:
        return QStringLiteral("not created: ") + reason;
    case WriteStatus::WriteFailed:
        return QStringLiteral("not written: ") + reason;
    }
    return QString();
}

// What the user gets from saving `bytes` to `path`.
QString saveAs(const LocalUser &user, const QString &path, const QByteArray &bytes)
{
    return QString::fromUtf8(runAs(user, [&] {
        String reason;
        return describe(WriteWholeFileSafely(path, bytes.toStdString(), &reason), reason).toUtf8();
    }));
}

// What the user gets from reading `path`: its bytes, or why not.
QString loadAs(const LocalUser &user, const QString &path)
{
    return QString::fromUtf8(runAs(user, [&] {
        RawBytes bytes;
        String reason;
        switch (ReadWholeFile(path, bytes, &reason)) {
        case ReadStatus::Ok:
            return QByteArray::fromStdString(bytes);
        case ReadStatus::Missing:
            return QByteArray("missing");
        default:
            return ("not read: " + reason).toUtf8();
        }
    }));
}

bool existsFor(const LocalUser &user, const QString &path)
{
    return runAs(user, [&] { return QByteArray(IsExistingNonDirectory(path) ? "yes" : "no"); }) == "yes";
}

const QByteArray userFile = "export PATH\n";

} // namespace

class TestFileAccessTwoUsers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void linkOfAnotherUser_data();
    void linkOfAnotherUser();
    void noteSwappedForALinkAfterItWasRead();
    void noteOfAnotherOwner_data();
    void noteOfAnotherOwner();

private:
    // A folder of root's that everyone may enter, with the user's home in it.
    QString folder(const QString &name) const { return dir_->filePath(name); }
    // Makes the folder `name` with `mode`, owned by `owner`.
    bool makeFolder(const QString &name, mode_t mode, const LocalUser &owner) const;
    // root, the user or the other user, by the names the tables give them.
    LocalUser named(const QString &who) const
    {
        return who == QLatin1String("root") ? root_ : who == QLatin1String("user") ? user_ : other_;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    LocalUser root_{0, 0};
    LocalUser user_{};
    LocalUser other_{};
};

void TestFileAccessTwoUsers::initTestCase()
{
    if (!mayActAsOtherUsers())
        QSKIP("needs root of the whole system, with the users nobody and daemon, to act as two users");
    user_ = *localUser("nobody");
    other_ = *localUser("daemon");
}

void TestFileAccessTwoUsers::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY2(dir_->isValid(), qPrintable(dir_->errorString()));
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0755), 0);
    QVERIFY(makeFolder(QStringLiteral("home"), 0700, user_));
    writeFileBytes(folder(QStringLiteral("home/.bashrc")), userFile);
    QVERIFY(giveTo(folder(QStringLiteral("home/.bashrc")), user_));
}

bool TestFileAccessTwoUsers::makeFolder(const QString &name, mode_t mode, const LocalUser &owner) const
{
    const QByteArray path = QFile::encodeName(folder(name));
    return ::mkdir(path.constData(), 0700) == 0 && ::lchown(path.constData(), owner.uid, owner.gid) == 0
        && ::chmod(path.constData(), mode) == 0;
}

void TestFileAccessTwoUsers::linkOfAnotherUser_data()
{
    // The folder that holds the note, a link to a file of the user's.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<QString>("linkOwner");
    // Empty, or the owner of a second link that the first one leads to.
    QTest::addColumn<QString>("secondLinkOwner");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("followed");

    const QString root = QStringLiteral("root");
    const QString user = QStringLiteral("user");
    const QString other = QStringLiteral("other");
    QTest::newRow("sticky shared folder, another user's link") << 01777 << root << other << "" << true << false;
    QTest::newRow("sticky shared folder, another user's dangling link")
        << 01777 << root << other << "" << false << false;
    QTest::newRow("sticky shared folder, the user's link") << 01777 << root << user << "" << true << true;
    QTest::newRow("sticky shared folder, root's link") << 01777 << root << root << "" << true << true;
    QTest::newRow("sticky folder of another user, that user's link") << 01777 << other << other << "" << true << false;
    QTest::newRow("sticky folder of another user, root's link") << 01777 << other << root << "" << true << false;
    QTest::newRow("shared folder, not sticky, another user's link") << 0777 << root << other << "" << true << false;
    QTest::newRow("the user's folder, root's link") << 0755 << user << root << "" << true << true;
    QTest::newRow("the user's folder, another user's link") << 0755 << user << other << "" << true << false;
    QTest::newRow("the user's link to another user's link") << 01777 << root << user << other << true << false;
    QTest::newRow("the user's link to root's link") << 01777 << root << user << root << true << true;
}

// A link that may be followed leads to its file for reading and writing; one
// that may not is neither read nor written, said as the system says a
// refused link (EACCES), and everything stays as it was: the file it points
// to, the link, and both folders.
void TestFileAccessTwoUsers::linkOfAnotherUser()
{
    QFETCH(int, folderMode);
    QFETCH(QString, folderOwner);
    QFETCH(QString, linkOwner);
    QFETCH(QString, secondLinkOwner);
    QFETCH(bool, targetExists);
    QFETCH(bool, followed);
    const auto owner = [this](const QString &who) { return named(who); };
    QVERIFY(makeFolder(QStringLiteral("shared"), mode_t(folderMode), owner(folderOwner)));
    const QString target = folder(targetExists ? QStringLiteral("home/.bashrc") : QStringLiteral("home/new.txt"));
    const QString note = folder(QStringLiteral("shared/Memo1.txt"));
    const QString second = folder(QStringLiteral("shared/second"));
    QVERIFY(makeLink(secondLinkOwner.isEmpty() ? target : second, note));
    QVERIFY(giveTo(note, owner(linkOwner)));
    if (!secondLinkOwner.isEmpty()) {
        QVERIFY(makeLink(target, second));
        QVERIFY(giveTo(second, owner(secondLinkOwner)));
    }
    const QStringList sharedBefore = entriesOf(folder(QStringLiteral("shared")));
    const QStringList homeBefore = entriesOf(folder(QStringLiteral("home")));
    const QString refused = QStringLiteral("not read: ") + SystemErrorText(EACCES);

    QCOMPARE(existsFor(user_, note), targetExists || !followed);
    QCOMPARE(loadAs(user_, note), followed ? QString::fromUtf8(userFile) : refused);
    QCOMPARE(saveAs(user_, note, "new text\r\n"),
             followed ? QStringLiteral("saved") : QStringLiteral("not created: ") + SystemErrorText(EACCES));

    QCOMPARE(readFileBytes(target), followed ? QByteArray("new text\r\n") : targetExists ? userFile : QByteArray());
    QVERIFY(QFileInfo(note).isSymLink());
    QCOMPARE(entriesOf(folder(QStringLiteral("shared"))), sharedBefore);
    QStringList homeAfter = homeBefore;
    if (followed && !targetExists)
        homeAfter << QStringLiteral("new.txt");
    QCOMPARE(entriesOf(folder(QStringLiteral("home"))), homeAfter);
}

// Another user's note in a shared folder, read by the user, then put aside
// by its owner for a link to a file of the user's: the save does not follow
// that link, and the user's file keeps every byte.
void TestFileAccessTwoUsers::noteSwappedForALinkAfterItWasRead()
{
    QVERIFY(makeFolder(QStringLiteral("shared"), 01777, root_));
    const QString note = folder(QStringLiteral("shared/Memo1.txt"));
    writeFileBytes(note, "the other's note\n");
    QCOMPARE(::chmod(QFile::encodeName(note).constData(), 0666), 0);
    QVERIFY(giveTo(note, other_));
    QCOMPARE(loadAs(user_, note), QStringLiteral("the other's note\n"));

    QVERIFY(QFile::remove(note));
    QVERIFY(makeLink(folder(QStringLiteral("home/.bashrc")), note));
    QVERIFY(giveTo(note, other_));
    QCOMPARE(saveAs(user_, note, "the other's note\r\n"), QStringLiteral("not created: ") + SystemErrorText(EACCES));
    QCOMPARE(readFileBytes(folder(QStringLiteral("home/.bashrc"))), userFile);
    QCOMPARE(entriesOf(folder(QStringLiteral("home"))), QStringList{QStringLiteral(".bashrc")});
    QCOMPARE(entriesOf(folder(QStringLiteral("shared"))), QStringList{QStringLiteral("Memo1.txt")});
}

void TestFileAccessTwoUsers::noteOfAnotherOwner_data()
{
    QTest::addColumn<QString>("saver");
    QTest::addColumn<QString>("fileUser");
    QTest::addColumn<QString>("fileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("root's 0666 note in the user's folder") << "user"
                                                           << "root"
                                                           << "root" << 0666 << "user" << 0755 << true;
    QTest::newRow("another user's 0666 note in a sticky shared folder") << "user"
                                                                        << "other"
                                                                        << "other" << 0666 << "root" << 01777 << true;
    QTest::newRow("the user's note in a group the user is not in") << "user"
                                                                   << "user"
                                                                   << "other" << 0664 << "user" << 0755 << true;
    // Root may give the new file the old one's owner, group and mode.
    QTest::newRow("another user's note saved by root") << "root"
                                                       << "other"
                                                       << "other" << 0640 << "user" << 0755 << false;
    QTest::newRow("another user's note with set-ID bits saved by root") << "root"
                                                                        << "other"
                                                                        << "other" << 06750 << "root" << 01777 << false;
}

// A note of another owner or group is saved, and stays that owner's and
// group's with its mode: replaced by a new file where the one who saves can
// give it all that (root), else written in place.
void TestFileAccessTwoUsers::noteOfAnotherOwner()
{
    QFETCH(QString, saver);
    QFETCH(QString, fileUser);
    QFETCH(QString, fileGroup);
    QFETCH(int, fileMode);
    QFETCH(QString, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(bool, inPlace);
    QVERIFY(makeFolder(QStringLiteral("notes"), mode_t(folderMode), named(folderOwner)));
    const QString note = folder(QStringLiteral("notes/Memo1.txt"));
    const QByteArray path = QFile::encodeName(note);
    writeFileBytes(note, "the old text, longer than the new one\n");
    QCOMPARE(::chown(path.constData(), named(fileUser).uid, named(fileGroup).gid), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(fileMode)), 0);
    struct stat before;
    QCOMPARE(::stat(path.constData(), &before), 0);

    const QByteArray content = "new text\r\n";
    if (saver == QLatin1String("root")) {
        String reason;
        QCOMPARE(describe(WriteWholeFileSafely(note, content.toStdString(), &reason), reason), QStringLiteral("saved"));
    } else {
        QCOMPARE(saveAs(user_, note, content), QStringLiteral("saved"));
    }
    struct stat after;
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(readFileBytes(note), content);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(entriesOf(folder(QStringLiteral("notes"))), QStringList{QStringLiteral("Memo1.txt")});
}

QTEST_GUILESS_MAIN(TestFileAccessTwoUsers)
#include "tst_fileaccess_twousers.moc"
