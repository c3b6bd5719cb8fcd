// Typing into two notes and being killed (SIGKILL) at random moments: after
// each kill the next start in the same folder offers back what was typed.
// Answered Yes, the memos hold the notes' text and then the typed text, a
// prefix of it that holds at least every key typed well before the kill,
// and the files stay as they were until the program saves them; answered
// No, the memos hold the files' text and the entries are in discarded/.
//
// The typist is this executable run again with --type: the program's own
// windows, offscreen, with keys sent to its memos one by one at a human
// pace, each reported on standard output once the memo has it. The kill
// moments are spread over the typing and the seconds after it; a quarter
// come before the first journal write is due. The keys, the pace and the
// moments come from a fixed seed; MEMOBAR_KILL_SEED gives another, and a
// failure names the seed it ran with.
#include "ProgramUnderTest.h"

#include "Project.h"
#include "RecoveryJournal.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Unit1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int Rounds = 12;
constexpr quint32 DefaultSeed = 20240612;
constexpr int KeysPerNote = 30;
// A key typed this long before the kill must have reached the journal: the
// program's second, with room for a loaded machine and a sanitizer build.
constexpr qint64 SurelyWrittenMs = 2500;
// The first journal write is due half a second after the first key.
constexpr qint64 FirstWriteDueMs = 500;

const QString alphabet = QStringLiteral("abcdefghij klmnop\nあいう日本語");

// What the typist types in one round: the keys of each note in order, the
// note each key goes to, and the pause before it.
struct Plan {
    QString keys[3]; // by slot, 1 and 2
    QList<int> noteOfKey;
    QList<int> pausesMs;
    qint64 durationMs = 0;
};

Plan planOf(quint32 seed, int round)
{
    QRandomGenerator random(seed * 1000u + quint32(round));
    Plan plan;
    int left[3] = {0, KeysPerNote, KeysPerNote};
    while (left[1] + left[2] > 0) {
        const int slot = left[1] == 0 ? 2 : left[2] == 0 ? 1 : 1 + int(random.bounded(2));
        plan.keys[slot] += alphabet.at(int(random.bounded(alphabet.size())));
        --left[slot];
        plan.noteOfKey << slot;
        plan.pausesMs << 10 + int(random.bounded(50));
        plan.durationMs += plan.pausesMs.last();
    }
    return plan;
}

QByteArray noteOf(int round, int slot)
{
    return "round " + QByteArray::number(round) + " note " + QByteArray::number(slot) + "\r\n";
}

void report(const QByteArray &line)
{
    [[maybe_unused]] const ssize_t written = ::write(1, line.constData(), size_t(line.size()));
}

// The typist: the program's windows in the working directory it was given,
// the two memos typed into as the plan says, each key reported as "<slot>
// <keys typed in that note>"; then it waits to be killed.
int type(quint32 seed, int round)
{
    SetModuleFileNameForTesting(QDir::current().filePath(QStringLiteral("memobar")));
    installQuietMessageHandler();
    CreateApplicationForms();
    const ModalBoxAnswerer answerer;
    Application->ShowMainForm();
    Form1->ButtonOfSlot(1)->Click();
    Form1->ButtonOfSlot(2)->Click();
    for (int slot : {1, 2})
        editOf(slot)->moveCursor(QTextCursor::End);
    const Plan plan = planOf(seed, round);
    int typed[3] = {0, 0, 0};
    report("typing\n");
    for (int i = 0; i < plan.noteOfKey.size(); ++i) {
        QTest::qWait(plan.pausesMs.at(i));
        const int slot = plan.noteOfKey.at(i);
        const QChar key = plan.keys[slot].at(typed[slot]);
        if (key == QLatin1Char('\n'))
            QTest::keyClick(editOf(slot), Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, editOf(slot), Qt::Key_unknown, QString(key), Qt::NoModifier);
        ++typed[slot];
        report(QByteArray::number(slot) + ' ' + QByteArray::number(typed[slot]) + '\n');
    }
    report("done\n");
    QTest::qWait(600000);
    return 0;
}

// What the parent saw of one note: how many keys the typist had reported
// when the kill came, and how many it had reported long enough before.
struct Seen {
    int reported = 0;
    int surelyWritten = 0;
};

// The keys that `memo` holds after the note's own text, a line break one
// key as it was typed.
QString typedKeys(const QString &memo, int round, int slot)
{
    const QString note = QString::fromUtf8(noteOf(round, slot));
    if (!memo.startsWith(note))
        return QStringLiteral("<not the note: %1>").arg(memo);
    QString keys = memo.mid(note.size());
    keys.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return keys;
}

} // namespace

class TestKillJournal : public QObject {
    Q_OBJECT

private slots:
    void typedTextComesBackAfterEachKill();
};

void TestKillJournal::typedTextComesBackAfterEachKill()
{
    // Whichever check fails, the seed comes with it.
    const SeedOfTheRun theSeed(DefaultSeed);
    const quint32 seed = theSeed.value();
    QRandomGenerator random(seed);
    int early = 0, late = 0, restored = 0, discarded = 0;

    for (int round = 0; round < Rounds; ++round) {
        const QString where = QStringLiteral("seed %1, round %2").arg(seed).arg(round);
        const Plan plan = planOf(seed, round);
        ProgramUnderTest program;
        for (int slot = 1; slot <= 5; ++slot)
            program.write(memoFileName(slot), noteOf(round, slot));

        QProcess typist;
        typist.setProgram(QCoreApplication::applicationFilePath());
        typist.setArguments({QStringLiteral("--type"), QString::number(seed), QString::number(round)});
        typist.setWorkingDirectory(program.dir().path());
        typist.setStandardInputFile(QProcess::nullDevice());
        typist.setProcessChannelMode(QProcess::SeparateChannels);
        typist.start();
        QVERIFY2(typist.waitForStarted(30000), qPrintable(where + QStringLiteral(": ") + typist.errorString()));

        // Every key reported, with the time it was read here: no earlier
        // than the typist typed it.
        Seen seen[3];
        QList<std::pair<qint64, QByteArray>> lines;
        QElapsedTimer clock;
        bool typing = false;
        const qint64 killAt = random.bounded(4) == 0 ? qint64(random.bounded(int(FirstWriteDueMs)))
                                                     : FirstWriteDueMs + random.bounded(int(plan.durationMs) + 2000);
        QByteArray pending;
        auto readLines = [&](qint64 at) {
            pending += typist.readAllStandardOutput();
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                const QByteArray line = pending.left(end);
                if (line == "typing") {
                    typing = true;
                    clock.start();
                }
                lines.append({at, line});
            }
        };
        QElapsedTimer deadline;
        deadline.start();
        while (!typing || clock.elapsed() < killAt) {
            QVERIFY2(deadline.elapsed() < 120000 && typist.state() == QProcess::Running,
                     qPrintable(where + QStringLiteral(": the typist ended or never typed: ")
                                + QString::fromLocal8Bit(typist.readAllStandardError())));
            typist.waitForReadyRead(5);
            readLines(typing ? clock.elapsed() : 0);
        }
        const qint64 killedAt = clock.elapsed();
        ::kill(pid_t(typist.processId()), SIGKILL);
        QVERIFY(typist.waitForFinished(30000));
        readLines(killedAt);
        (killedAt < FirstWriteDueMs ? early : late)++;
        for (const auto &[at, line] : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            Seen &note = seen[fields.at(0).toInt()];
            note.reported = fields.at(1).toInt();
            if (at <= killedAt - SurelyWrittenMs)
                note.surelyWritten = note.reported;
        }

        const bool yes = random.bounded(2) == 0;
        const QStringList boxes = program.startAnswering(answerWith(yes ? QMessageBox::Yes : QMessageBox::No));
        QVERIFY2(boxes.size() <= 1, qPrintable(where + QStringLiteral(": boxes: ") + boxes.join(QLatin1Char('|'))));
        for (int slot = 1; slot <= 2; ++slot) {
            const QString what = where
                + QStringLiteral(", note %1 (%2 keys reported, %3 long before the kill): ")
                      .arg(slot)
                      .arg(seen[slot].reported)
                      .arg(seen[slot].surelyWritten);
            const QString memo = memoOf(slot)->Text();
            const QString typed = typedKeys(memo, round, slot);
            const QString expected = plan.keys[slot];
            QVERIFY2(program.read(memoFileName(slot)) == noteOf(round, slot),
                     qPrintable(what + QStringLiteral("its file changed before it was saved")));
            if (!yes) {
                QVERIFY2(typed.isEmpty(), qPrintable(what + QStringLiteral("No still restored \"%1\"").arg(typed)));
                QVERIFY2(!QFileInfo::exists(EntryPath(NotesFolder(), slot)),
                         qPrintable(what + QStringLiteral("its entry was left in the journal")));
                continue;
            }
            QVERIFY2(expected.startsWith(typed) && typed.size() >= seen[slot].surelyWritten
                         && typed.size() <= seen[slot].reported + 1,
                     qPrintable(what + QStringLiteral("restored \"%1\" of \"%2\"").arg(typed, expected)));
            restored += typed.isEmpty() ? 0 : 1;
        }
        if (!yes) {
            const QDir folder(JournalFolder() + QStringLiteral("/discarded"));
            const QString key = QFileInfo(EntryPath(NotesFolder(), 1)).fileName().section(QLatin1Char('-'), 0, 0);
            const int moved = int(folder.entryList(QDir::Files).filter(key).size());
            QVERIFY2(moved == (boxes.isEmpty() ? 0 : boxes.first().count(QStringLiteral("\nメモ"))),
                     qPrintable(where + QStringLiteral(": %1 entries in discarded/").arg(moved)));
            discarded += moved;
            continue;
        }
        // The restored text is saved when the program saves, and only then.
        const QString memo1 = memoOf(1)->Text();
        const QString memo2 = memoOf(2)->Text();
        QCOMPARE(program.close(Form1), QStringList());
        QCOMPARE(program.read(memoFileName(1)), memo1.toUtf8());
        QCOMPARE(program.read(memoFileName(2)), memo2.toUtf8());
        QTRY_VERIFY(!QFileInfo::exists(EntryPath(NotesFolder(), 1)) && !QFileInfo::exists(EntryPath(NotesFolder(), 2)));
    }
    qInfo("%d kills before the first journal write was due, %d after; %d notes restored, %d entries discarded", early,
          late, restored, discarded);
    // Without both kinds of kill, and without both answers at work, the
    // test showed less than it says.
    QVERIFY(early > 0 && late > 0 && restored > 0 && discarded > 0);
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--type") == 0) {
        QApplication app(argc, argv);
        if (!Application->Initialize(argc, argv))
            return 1;
        return type(QByteArray(argv[2]).toUInt(), QByteArray(argv[3]).toInt());
    }
    const IsolatedUserFolders userFolders;
    QApplication app(argc, argv);
    if (!Application->Initialize(argc, argv))
        return 1;
    TestKillJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killjournal.moc"
