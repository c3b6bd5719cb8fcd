// The real program killed (SIGKILL) at random moments while it saves notes
// of several megabytes. Each round writes a new version of every note with
// LF-only line breaks, starts the program, ends the session so that the
// exit save rewrites the notes with CR LF, and kills the program at a random
// moment of that save. Every note must then hold the round's version, either
// as written (not saved yet) or as saved, whole; never a mix, a cut or an
// empty file.
//
// A killed save leaves nothing behind: after every kill the notes' folder
// holds the five notes, and the program's folder the program and its
// settings file. The one exception is the moment between giving the
// complete, flushed new file its name and renaming it into place: a kill
// there leaves that file whole beside its note, which still holds the old
// version, until the next save of the note. A new file that is not whole is
// never left. The test runs twice, in the temporary folder of the machine
// and on a tmpfs of its own (MEMOBAR_TMPFS, see run-on-tmpfs.sh).
//
// The note versions and the kill moments come from a generator with a fixed
// seed, so that a failing run can be repeated; MEMOBAR_KILL_SEED gives
// another seed to try, and a failure names the seed it ran with. The moments
// are fractions of the exit save that round 0 timed, so a repeated run kills
// at about the same points of the save, whatever the machine's speed.
#include "FileAccess.h"
#include "ProgramProcess.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 30;
constexpr int Deadline = 120000;
constexpr quint32 DefaultSeed = 20240611;

// One version of one note: lines of varying length, each naming its round,
// its note and its number, so that a file cut short, shifted or made of two
// versions does not compare equal. Between 2 and 4 MiB.
QByteArray noteVersion(QRandomGenerator &random, int round, int slot)
{
    static const QByteArray letters = [] {
        QByteArray pool(4096, Qt::Uninitialized);
        QRandomGenerator lettersRandom(1);
        for (char &c : pool)
            c = char('a' + lettersRandom.bounded(26));
        return pool;
    }();
    const int size = 2 * 1024 * 1024 + random.bounded(2 * 1024 * 1024);
    const QByteArray label = "round " + QByteArray::number(round) + " note " + QByteArray::number(slot) + " line ";
    QByteArray bytes;
    bytes.reserve(size + 256);
    for (int line = 0; bytes.size() < size; ++line) {
        const int length = random.bounded(120);
        bytes += label;
        bytes += QByteArray::number(line);
        bytes += ": ";
        bytes.append(letters.constData() + random.bounded(letters.size() - length), length);
        bytes += '\n';
    }
    return bytes;
}

// The entries of `folder` that are not `expected`, less the new files that a
// kill right before their rename left: those of a file in `replaced` (by its
// name) that hold exactly that file's new content. Each one of those adds
// one to `named` and is removed, so that the next round starts from the
// expected entries alone.
QStringList strayEntries(const QString &folder, const QStringList &expected, const QMap<QString, QByteArray> &replaced,
                         int &named)
{
    static const QRegularExpression newFile(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}$"));
    QStringList strays;
    for (const QString &entry : entriesOf(folder)) {
        if (expected.contains(entry))
            continue;
        const QString of = newFile.match(entry).captured(1);
        const QString path = folder + QLatin1Char('/') + entry;
        if (replaced.contains(of) && readFileBytes(path) == replaced.value(of) && QFile::remove(path)) {
            ++named;
            continue;
        }
        strays << entry;
    }
    return strays;
}

void sleepMicroseconds(qint64 microseconds)
{
    timespec pause{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

} // namespace

class TestKillSave : public QObject {
    Q_OBJECT

private slots:
    void everyNoteIsOneVersionWholeAfterEachKill();
    void saveRemovesOnlyAbandonedNewFiles();
};

void TestKillSave::everyNoteIsOneVersionWholeAfterEachKill()
{
    // Whichever check fails, the seed comes with it.
    const SeedOfTheRun theSeed(DefaultSeed);
    const quint32 seed = theSeed.value();
    QRandomGenerator random(seed);

    ScopedEnvironment environment;
    const QByteArray tmpfs = qgetenv("MEMOBAR_TMPFS");
    if (!tmpfs.isEmpty())
        environment.set("TMPDIR", tmpfs);
    ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    const QStringList notes = [] {
        QStringList names;
        for (int slot = 1; slot <= 5; ++slot)
            names << memoFileName(slot);
        return names;
    }();

    QByteArray written[6]; // by slot, 1 to 5: the version each note got this round
    auto writeRound = [&](int round) {
        for (int slot = 1; slot <= 5; ++slot) {
            written[slot] = noteVersion(random, round, slot);
            writeFileBytes(program.notePath(notes[slot - 1]), written[slot]);
        }
    };
    auto startAndEndSession = [&] {
        QVERIFY2(program.start(), qPrintable(program.errorString()));
        QVERIFY2(program.waitUntilRead(notes.last(), Deadline), "the program did not read its notes");
        program.sendSignal(SIGTERM);
    };

    // Round 0 runs to the end: it shows how long an exit save takes here,
    // the span in which the kills are then placed, and writes the settings
    // file that every later round rewrites with the same values.
    writeRound(0);
    QElapsedTimer timer;
    startAndEndSession();
    if (QTest::currentTestFailed())
        return;
    timer.start();
    QVERIFY2(program.waitForExit(Deadline), "the program did not end");
    const qint64 saveMicroseconds = timer.nsecsElapsed() / 1000;
    QCOMPARE(program.exitCode(), 0);
    for (int slot = 1; slot <= 5; ++slot)
        QCOMPARE(readFileBytes(program.notePath(notes[slot - 1])), withCrLf(written[slot]));
    const QByteArray settings = readFileBytes(program.settingsPath());
    QVERIFY(settings.startsWith("[Form]\r\n"));

    const QStringList programFiles = {QStringLiteral("memobar"), QStringLiteral("memobar.ini")};
    int interrupted = 0;
    int named = 0;
    for (int round = 1; round <= Rounds; ++round) {
        writeRound(round);
        startAndEndSession();
        if (QTest::currentTestFailed())
            return;
        // The kill comes at any moment from the signal to a little after the
        // time a whole save took in round 0.
        sleepMicroseconds(random.bounded(saveMicroseconds + saveMicroseconds / 10 + 1));
        program.sendSignal(SIGKILL);
        const QString where = QStringLiteral("seed %1, round %2").arg(seed).arg(round);
        QVERIFY2(program.waitForExit(Deadline), qPrintable(where + QStringLiteral(": the program did not end")));
        const bool killed = !program.exitedNormally();

        int saved = 0;
        for (int slot = 1; slot <= 5; ++slot) {
            const QByteArray onDisk = readFileBytes(program.notePath(notes[slot - 1]));
            const bool asWritten = onDisk == written[slot];
            const bool asSaved = onDisk == withCrLf(written[slot]);
            QVERIFY2(asWritten || asSaved,
                     qPrintable(QStringLiteral("%1: %2 holds %3 bytes, neither version")
                                    .arg(where, notes[slot - 1])
                                    .arg(onDisk.size())));
            saved += asSaved;
        }
        const QByteArray settingsNow = readFileBytes(program.settingsPath());
        QVERIFY2(settingsNow == settings, qPrintable(where + QStringLiteral(": the settings file changed")));

        QMap<QString, QByteArray> saves;
        for (int slot = 1; slot <= 5; ++slot)
            saves.insert(notes[slot - 1], withCrLf(written[slot]));
        const QStringList strays = strayEntries(program.notesFolder(), notes, saves, named)
            + strayEntries(program.binFolder(), programFiles, {{programFiles.last(), settings}}, named);
        QVERIFY2(strays.isEmpty(),
                 qPrintable(where + QStringLiteral(": left behind: ") + strays.join(QLatin1Char(' '))));
        if (killed && saved < 5)
            ++interrupted;
    }
    qInfo("%d of %d kills came in the middle of the save, %d right before a rename", interrupted, Rounds, named);
    // Without any, the test showed nothing.
    QVERIFY(interrupted > 0);

    // An exit save that runs to the end saves every note.
    startAndEndSession();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(program.waitForExit(Deadline), "the program did not end");
    QCOMPARE(program.exitCode(), 0);
    for (int slot = 1; slot <= 5; ++slot)
        QCOMPARE(readFileBytes(program.notePath(notes[slot - 1])), withCrLf(written[slot]));
    QCOMPARE(entriesOf(program.notesFolder()), notes);
    QCOMPARE(entriesOf(program.binFolder()), programFiles);
    QCOMPARE(readFileBytes(program.settingsPath()), settings);
}

// A save removes what a killed save of the same file left, and nothing
// else: not the new file of a save that is still running (it holds a lock
// on it), not a link, and not files that only look alike.
void TestKillSave::saveRemovesOnlyAbandonedNewFiles()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("Memo1.txt"));
    writeFileBytes(file, "old");
    const QStringList abandoned = {QStringLiteral(".Memo1.txt.AbC123"), QStringLiteral(".Memo1.txt.zzzzzz")};
    const QStringList lookalikes = {QStringLiteral(".Memo1.txt.abc"),    QStringLiteral(".Memo1.txt.ABCDEFG"),
                                    QStringLiteral(".Memo1.txt.AB-123"), QStringLiteral(".Memo10.txt.ABC123"),
                                    QStringLiteral(".Memo2.txt.ABC123"), QStringLiteral("Memo1.txt.ABC123"),
                                    QStringLiteral(".Memo1.txtxABC123")};
    for (const QString &name : abandoned + lookalikes)
        writeFileBytes(dir.filePath(name), "left");
    const QString running = QStringLiteral(".Memo1.txt.Runnin");
    writeFileBytes(dir.filePath(running), "being written");
    const int held = ::open(QFile::encodeName(dir.filePath(running)).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const QString link = QStringLiteral(".Memo1.txt.Linked");
    QCOMPARE(::symlink("Memo1.txt", QFile::encodeName(dir.filePath(link)).constData()), 0);

    String reason;
    QCOMPARE(WriteWholeFileSafely(file, "new", &reason), WriteStatus::Ok);
    ::close(held);
    QStringList expected = lookalikes + QStringList{QStringLiteral("Memo1.txt"), running, link};
    expected.sort();
    QStringList entries = entriesOf(dir.path());
    entries.sort();
    QCOMPARE(entries, expected);
    QCOMPARE(readFileBytes(file), QByteArray("new"));
    QCOMPARE(readFileBytes(dir.filePath(running)), QByteArray("being written"));
}

QTEST_GUILESS_MAIN(TestKillSave)
#include "tst_killsave.moc"
