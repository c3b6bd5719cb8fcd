// Text measures remembered from one start to the next: a start with a record
// that still holds takes its measures from it and gives the same windows and
// captions as measuring; a record that no longer holds is not used; a wrong
// measure is found once the program is idle and put right for the next start;
// a value that no font gives discards the record before it shapes a window;
// and the record is kept only in a folder and a file of the user's alone.
#include "OtherUsers.h"
#include "ProgramUnderTest.h"

#include "FormWindow.h"
#include "Forms.h"
#include "Memo.h"
#include "MemoForm.h"
#include "StdCtrls.h"
#include "TextMeasures.h"
#include "Unit1.h"

#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the measures decide: the windows' sizes and the captions.
QStringList whatTheUserSees()
{
    QStringList seen;
    seen << QStringLiteral("bar %1x%2").arg(Form1->ClientWidth()).arg(Form1->ClientHeight());
    for (int slot = 1; slot <= 5; ++slot) {
        TMemoForm *form = TForm1::MemoFormOfSlot(slot);
        seen << QStringLiteral("%1 %2x%3 \"%4\" \"%5\"")
                    .arg(slot)
                    .arg(form->ClientWidth())
                    .arg(form->ClientHeight())
                    .arg(Form1->ButtonOfSlot(slot)->Caption(), form->Caption());
    }
    return seen;
}

QStringList startOnce(const QByteArray &note)
{
    ProgramUnderTest program;
    for (int slot = 1; slot <= 5; ++slot)
        program.write(memoFileName(slot), note);
    program.start();
    return whatTheUserSees();
}

QByteArray readRecord()
{
    return readFileBytes(QFile::decodeName(TextMeasuresFile()));
}

// Makes every remembered measure of at least `from` one less, as if the fonts
// had changed in a way the record does not show. Text cell heights here are
// below 20, the first lines of the notes below longer.
void makeRememberedMeasuresWrong(int from = 0)
{
    QList<QByteArray> lines = readRecord().split('\n');
    for (QByteArray &line : lines) {
        const qsizetype space = line.lastIndexOf(' ');
        if (line.startsWith("m ") && line.mid(space + 1).toInt() >= from)
            line = line.left(space + 1) + QByteArray::number(line.mid(space + 1).toInt() - 1);
    }
    writeFileBytes(QFile::decodeName(TextMeasuresFile()), lines.join('\n'));
}

// Sets every remembered measure to `value`.
void setRememberedMeasures(int value)
{
    QList<QByteArray> lines = readRecord().split('\n');
    for (QByteArray &line : lines) {
        if (line.startsWith("m "))
            line = line.left(line.lastIndexOf(' ') + 1) + QByteArray::number(value);
    }
    writeFileBytes(QFile::decodeName(TextMeasuresFile()), lines.join('\n'));
}

// A start that opens the first memo window and closes it, then closes the
// bar: what the settings file holds then.
QByteArray savedSettings(const QByteArray &note)
{
    ProgramUnderTest program;
    for (int slot = 1; slot <= 5; ++slot)
        program.write(memoFileName(slot), note);
    program.start();
    program.click(1);
    program.close(TForm1::MemoFormOfSlot(1));
    program.close(Form1);
    return readFileBytes(program.dir().iniPath());
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

} // namespace

class TestTextMeasures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rememberedMeasuresGiveWhatMeasuringGives();
    void wrongMeasureIsFoundAndPutRight();
    void noteEditedInTheSessionIsMeasuredForTheNextStart();
    void recordThatNoLongerHoldsIsNotUsed_data();
    void recordThatNoLongerHoldsIsNotUsed();
    void valueNoFontGivesDiscardsTheRecord_data();
    void valueNoFontGivesDiscardsTheRecord();
    void folderNotTheUsersAloneIsNotUsed_data();
    void folderNotTheUsersAloneIsNotUsed();
    void measuresFileIsTheUsersAlone_data();
    void measuresFileIsTheUsersAlone();

private:
    QTemporaryDir config_;
};

void TestTextMeasures::init()
{
    // The user's font configuration folder is one of the test's own, so that
    // a row can add to it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QFile::remove(QFile::decodeName(TextMeasuresFile()));
    QDir(config_.path()).removeRecursively();
    QDir().mkpath(config_.path());
    ForgetTextMeasures();
}

void TestTextMeasures::rememberedMeasuresGiveWhatMeasuringGives()
{
    const QByteArray note = QStringLiteral("明日の会議は十時から。資料を三部印刷して、田中さんに確認すること。 "
                                           "Shopping: milk, eggs, bread, coffee beans\nsecond line")
                                .toUtf8();
    const QStringList measured = startOnce(note);
    QCOMPARE(CheckAndKeepTextMeasures(), 0);
    QVERIFY(readRecord().startsWith("memobar text measures 1\n"));

    ForgetTextMeasures(); // as a new process
    QVERIFY(RememberedTextMeasuresLookValid());
    QCOMPARE(startOnce(note), measured);
    QCOMPARE(CheckAndKeepTextMeasures(), 0);
}

void TestTextMeasures::wrongMeasureIsFoundAndPutRight()
{
    const QByteArray note = "a first line long enough to be broken somewhere along the way, and on and on\nsecond";
    const QStringList measured = startOnce(note);
    CheckAndKeepTextMeasures();

    makeRememberedMeasuresWrong();

    ForgetTextMeasures();
    QVERIFY(RememberedTextMeasuresLookValid());
    QVERIFY(startOnce(note) != measured); // the wrong measures were taken
    QVERIFY(CheckAndKeepTextMeasures() > 0);

    ForgetTextMeasures();
    QCOMPARE(startOnce(note), measured);
    QCOMPARE(CheckAndKeepTextMeasures(), 0);
}

// The note saved at the end of a session starts the next one with another
// first line: it is measured before the program ends, so that the next
// start finds it remembered too.
void TestTextMeasures::noteEditedInTheSessionIsMeasuredForTheNextStart()
{
    const QByteArray before = "short before\nsecond";
    const QString after = QStringLiteral("after the edit the first line is another, long enough to be broken "
                                         "somewhere along the way\r\nsecond");
    {
        ProgramUnderTest program;
        for (int slot = 1; slot <= 5; ++slot)
            program.write(memoFileName(slot), before);
        program.start();
        CheckAndKeepTextMeasures();
        TForm1::MemoFormOfSlot(1)->Memo1->SetText(after);
        Application->KeepTextMeasuresForNextStart();
    }
    makeRememberedMeasuresWrong(20);

    auto firstCaption = [&] {
        ProgramUnderTest program;
        program.write(memoFileName(1), after.toUtf8());
        for (int slot = 2; slot <= 5; ++slot)
            program.write(memoFileName(slot), before);
        program.start();
        const QString caption = Form1->Button1->Caption();
        CheckAndKeepTextMeasures();
        return caption;
    };
    ForgetTextMeasures();
    const QString remembered = firstCaption();
    ForgetTextMeasures();
    const QString measured = firstCaption();
    QCOMPARE(remembered, measured.chopped(1));
}

void TestTextMeasures::recordThatNoLongerHoldsIsNotUsed_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("user font configuration added") << QStringLiteral("config");
    QTest::newRow("font environment changed") << QStringLiteral("environment");
    QTest::newRow("program replaced") << QStringLiteral("program");
    QTest::newRow("record of another format") << QStringLiteral("format");
    QTest::newRow("record cut short") << QStringLiteral("cut");
    QTest::newRow("no record") << QStringLiteral("removed");
}

void TestTextMeasures::recordThatNoLongerHoldsIsNotUsed()
{
    QFETCH(QString, change);
    const QByteArray note = "some note\n";
    startOnce(note);
    CheckAndKeepTextMeasures();
    const QString record = QFile::decodeName(TextMeasuresFile());
    if (change == QLatin1String("config")) {
        QDir().mkpath(config_.filePath(QStringLiteral("fontconfig")));
        writeFileBytes(config_.filePath(QStringLiteral("fontconfig/fonts.conf")), "<fontconfig/>\n");
    } else if (change == QLatin1String("program")) {
        // As an upgrade leaves it: the same path, another file. The record
        // is made to hold the stamp of another file there, so that the
        // test's own executable is left alone.
        const QByteArray self =
            QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QList<QByteArray> lines = readRecord().split('\n');
        const auto line = std::find_if(lines.begin(), lines.end(), [&self](const QByteArray &line) {
            return line.startsWith("s ") && line.endsWith(' ' + self);
        });
        QVERIFY2(line != lines.end(), "the record does not name the program's own file");
        *line = "s 0" + line->mid(line->indexOf(':')); // inode 0 is no file's
        writeFileBytes(record, lines.join('\n'));
    } else if (change == QLatin1String("environment")) {
        qputenv("FC_LANG", "ko");
    } else if (change == QLatin1String("format")) {
        writeFileBytes(record, readRecord().replace("measures 1", "measures 0"));
    } else if (change == QLatin1String("cut")) {
        const QByteArray whole = readRecord();
        writeFileBytes(record, whole.left(whole.indexOf("\ns ") + 5));
    } else {
        QFile::remove(record);
    }
    ForgetTextMeasures();
    const bool holds = RememberedTextMeasuresLookValid();
    qunsetenv("FC_LANG");
    QVERIFY(!holds);
}

void TestTextMeasures::valueNoFontGivesDiscardsTheRecord_data()
{
    QTest::addColumn<int>("value");
    // No text cell is that short or that tall, and no first line of a note
    // breaks there.
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("401") << 401;
    QTest::newRow("2000") << 2000;
}

// A record whose values no font gives is dropped as a whole before any of
// them shapes a window: the windows and captions are those that measuring
// gives, a window saved after such a start keeps its designed size in the
// settings file, and the record is made anew.
void TestTextMeasures::valueNoFontGivesDiscardsTheRecord()
{
    QFETCH(int, value);
    const QByteArray note = "a first line long enough to be broken somewhere along the way, and on and on\nsecond";
    const QStringList measured = startOnce(note);
    CheckAndKeepTextMeasures();
    ForgetTextMeasures();
    const QByteArray designed = savedSettings(note);
    QVERIFY(designed.contains("[Form]") && designed.contains("[Form2]"));

    setRememberedMeasures(value);
    ForgetTextMeasures();
    QVERIFY(RememberedTextMeasuresLookValid());
    StandardErrorCapture standardError;
    QCOMPARE(startOnce(note), measured);
    CheckAndKeepTextMeasures();
    QVERIFY2(standardError.text().contains("hold a value that no font gives"), "not said on standard error");
    QVERIFY(!readRecord().contains(' ' + QByteArray::number(value) + '\n'));

    setRememberedMeasures(value);
    ForgetTextMeasures();
    QCOMPARE(savedSettings(note), designed);
}

void TestTextMeasures::folderNotTheUsersAloneIsNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's") << QStringLiteral("other user");
    QTest::newRow("open to others") << QStringLiteral("open");
    QTest::newRow("a link to a folder of the user's") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
}

// A cache folder that is not the user's alone is neither read nor written,
// and says so on standard error, once.
void TestTextMeasures::folderNotTheUsersAloneIsNotUsed()
{
    QFETCH(QString, kind);
    const QByteArray note = "some note\n";
    startOnce(note);
    CheckAndKeepTextMeasures();
    const QString file = QFile::decodeName(TextMeasuresFile());
    const QString folder = QFileInfo(file).path();
    const QByteArray record = readRecord();
    QString kept = file; // where the record is afterwards
    if (kind == QLatin1String("other user")) {
        if (!mayActAsOtherUsers())
            QSKIP("needs root to give the folder to another user");
        QVERIFY(giveTo(folder, *localUser("daemon")));
    } else if (kind == QLatin1String("open")) {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    } else if (kind == QLatin1String("link")) {
        kept = config_.filePath(QStringLiteral("elsewhere/text-measures"));
        QVERIFY(QDir().rename(folder, config_.filePath(QStringLiteral("elsewhere"))));
        QCOMPARE(::symlink(QFile::encodeName(config_.filePath(QStringLiteral("elsewhere"))).constData(),
                           QFile::encodeName(folder).constData()),
                 0);
    } else {
        QVERIFY(QDir(folder).removeRecursively());
        writeFileBytes(folder, record);
        kept = folder;
    }

    StandardErrorCapture standardError;
    ForgetTextMeasures();
    QVERIFY(!RememberedTextMeasuresLookValid());
    startOnce("another note, measured anew\n");
    CheckAndKeepTextMeasures();
    Application->KeepTextMeasuresForNextStart();
    const QByteArray said = standardError.text().toUtf8();
    QCOMPARE(said.count("not a folder of yours alone"), 1);
    QCOMPARE(readFileBytes(kept), record);
    QFile::remove(folder);
    QDir(folder).removeRecursively();
}

void TestTextMeasures::measuresFileIsTheUsersAlone_data()
{
    QTest::addColumn<bool>("linkInItsPlace");
    QTest::newRow("made anew") << false;
    QTest::newRow("a link in its place") << true;
}

// The folder is made for the user alone and the file for the user alone; a
// link in the file's place is neither read nor written through, and the file
// takes its place.
void TestTextMeasures::measuresFileIsTheUsersAlone()
{
    QFETCH(bool, linkInItsPlace);
    const QString file = QFile::decodeName(TextMeasuresFile());
    const QString folder = QFileInfo(file).path();
    QDir(folder).removeRecursively();
    const QString other = config_.filePath(QStringLiteral("other.txt"));
    if (linkInItsPlace) {
        startOnce("some note\n");
        CheckAndKeepTextMeasures();
        writeFileBytes(other, readRecord());
        QVERIFY(QFile::remove(file));
        QCOMPARE(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        ForgetTextMeasures();
        QVERIFY(!RememberedTextMeasuresLookValid());
    }
    const QByteArray before = readFileBytes(other);

    startOnce("some note\n");
    CheckAndKeepTextMeasures();
    QCOMPARE(modeOf(folder), mode_t(0700));
    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(modeOf(file), mode_t(0600));
    QVERIFY(readRecord().startsWith("memobar text measures 1\n"));
    QCOMPARE(readFileBytes(other), before);
}

MEMOBAR_TEST_MAIN(TestTextMeasures)
#include "tst_textmeasures.moc"
