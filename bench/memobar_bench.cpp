// The in-process benchmarks: loading, opening, saving and the first line of
// notes of 1 to 128 MiB, and the decoders and the line-break conversion on
// their own. Every figure is in bytes of the note file per second.
//
// Files go to a directory on tmpfs, where a flush costs nothing, so that the
// figures show the program's own work; the safe saves are measured again in
// a directory on disk (beside the binary, or MEMOBAR_BENCH_DISK_DIR), flushes
// included.
#include "Application.h"
#include "CodePage.h"
#include "FileAccess.h"
#include "LineBreaks.h"
#include "Memo.h"
#include "MemoEdit.h"
#include "MemoFile.h"
#include "MemoForm.h"
#include "MemoSlot.h"
#include "MemoText.h"
#include "Project.h"
#include "RecoveryJournal.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t MiB = 1024 * 1024;

// ---------------------------------------------------------------------------
// Notes

enum class Shape {
    Lines,     // lines of about 40 to 90 bytes, LF between them, as Linux editors write
    Paragraph, // one paragraph: words and sentences, no line break at all
};

const char *const englishLines[] = {
    "Shopping: milk, eggs, bread, coffee beans and a new notebook for the meeting.",
    "TODO: fix the printer driver on the second floor; call support at 03-1234-5678.",
    "Remember the dentist on Thursday at 4 pm, and bring the insurance card.",
    "Ideas for the talk: start with the demo, then the numbers, questions last.",
};
const char *const japaneseLines[] = {
    "明日の会議は十時から。資料を三部印刷して、田中さんに確認すること。",
    "メモ：駅前の本屋で「吾輩は猫である」を買う。ポイントカードを忘れずに。",
    "来週の出張　新幹線のぞみ２０５号、東京駅八時発。ホテルは予約済み。",
    "ｶﾀｶﾅの半角も混じる。電話番号は０３－１２３４－５６７８です。",
};

// A note of exactly `size` bytes of UTF-8: English and Japanese lines taking
// turns, or the same sentences run together into one paragraph.
QByteArray utf8Note(size_t size, Shape shape)
{
    QByteArray note;
    note.reserve(qsizetype(size + 256));
    for (size_t i = 0; size_t(note.size()) < size; ++i) {
        note += (i % 2 == 0) ? englishLines[(i / 2) % 4] : japaneseLines[(i / 2) % 4];
        note += shape == Shape::Lines ? '\n' : ' ';
    }
    // Cut at a character boundary and fill up with ASCII.
    qsizetype cut = qsizetype(size);
    while (cut > 0 && (static_cast<unsigned char>(note.at(cut)) & 0xC0) == 0x80)
        --cut;
    note.truncate(cut);
    while (size_t(note.size()) < size)
        note += 'x';
    return note;
}

// A Japanese note of about `size` bytes in Shift-JIS (code page 932): the
// Japanese lines, with an English one after every three.
QByteArray shiftJisNote(size_t size)
{
    QString line;
    for (int i = 0; i < 8; ++i)
        line += QString::fromUtf8(i % 4 == 3 ? englishLines[i % 4] : japaneseLines[i % 4]) + QLatin1Char('\n');
    RawBytes unit;
    if (!TCodePage::ShiftJis().Encode(line, unit)) {
        std::fprintf(stderr, "memobar_bench: the Shift-JIS lines have no encoding\n");
        std::exit(1);
    }
    QByteArray note;
    note.reserve(qsizetype(size + unit.size()));
    while (size_t(note.size()) + unit.size() <= size)
        note.append(unit.data(), qsizetype(unit.size()));
    while (size_t(note.size()) < size)
        note += 'x';
    return note;
}

// Built once each and kept: the large ones take a while to make.
const RawBytes &noteBytes(const std::string &kind, size_t size)
{
    static std::map<std::pair<std::string, size_t>, RawBytes> made;
    RawBytes &bytes = made[{kind, size}];
    if (bytes.empty()) {
        QByteArray note = kind == "sjis" ? shiftJisNote(size)
            : kind == "para"             ? utf8Note(size, Shape::Paragraph)
                                         : utf8Note(size, Shape::Lines);
        bytes.assign(note.constData(), size_t(note.size()));
    }
    return bytes;
}

std::string kindOf(Shape shape)
{
    return shape == Shape::Paragraph ? "para" : "lines";
}

// ---------------------------------------------------------------------------
// Directories and files

QString diskFolder()
{
    return qEnvironmentVariableIsSet("MEMOBAR_BENCH_DISK_DIR") ? qEnvironmentVariable("MEMOBAR_BENCH_DISK_DIR")
                                                               : QCoreApplication::applicationDirPath();
}

// The recovery journal goes to a folder on disk, as a user's state folder
// is, its flushes included.
struct Directories {
    QTemporaryDir tmpfs;
    QTemporaryDir disk;
    QTemporaryDir state;
    Directories()
        : tmpfs(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/memobar-bench-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/memobar-bench-XXXXXX")),
          disk(diskFolder() + QStringLiteral("/memobar-bench-disk-XXXXXX")),
          state(diskFolder() + QStringLiteral("/memobar-bench-state-XXXXXX"))
    {
    }
};

Directories &directories()
{
    static Directories dirs;
    return dirs;
}

void enterDirectory(bool onDisk)
{
    const QTemporaryDir &dir = onDisk ? directories().disk : directories().tmpfs;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "memobar_bench: no working directory %s\n", qPrintable(dir.path()));
        std::exit(1);
    }
}

void writeNoteFile(int slot, const RawBytes &bytes)
{
    String reason;
    if (WriteWholeFileSafely(QStringLiteral("Memo%1.txt").arg(slot), bytes, &reason) != WriteStatus::Ok) {
        std::fprintf(stderr, "memobar_bench: cannot write a note: %s\n", qPrintable(reason));
        std::exit(1);
    }
}

// ---------------------------------------------------------------------------
// Windows

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (widget_)
            widget_->removeEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

// Runs the event loop until `counter` has seen a paint after the `seen`
// it had seen before: the window is on the screen, text drawn.
void waitForPaint(const PaintCounter &counter, int seen = 0)
{
    QDeadlineTimer deadline(120000);
    while (counter.count == seen && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (counter.count == seen) {
        std::fprintf(stderr, "memobar_bench: the window was never painted\n");
        std::exit(1);
    }
}

MemoEdit *editOf(TMemo *memo)
{
    return static_cast<MemoEdit *>(memo->widget());
}

// Changes the widget's text and changes it back, so that the memo has to
// take its text from the widget again.
void touch(TMemo *memo)
{
    QTextCursor cursor(editOf(memo)->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("x"));
    cursor.deletePreviousChar();
}

class Forms {
public:
    Forms() { CreateApplicationForms(); }
    ~Forms() { Application->DestroyForms(); }
};

const std::vector<int64_t> noteSizes = {1, 8, 32};
const std::vector<int64_t> allSizes = {1, 8, 32, 128};

// ---------------------------------------------------------------------------
// Decoding and line breaks

void BM_DecodeShiftJis(benchmark::State &state)
{
    const RawBytes &bytes = noteBytes("sjis", size_t(state.range(0)) * MiB);
    const TCodePage cp932 = TCodePage::ShiftJis();
    for (auto _ : state) {
        String text;
        if (!cp932.Decode(bytes, text))
            state.SkipWithError("not Shift-JIS");
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_DecodeUtf8(benchmark::State &state)
{
    const RawBytes &bytes = noteBytes("lines", size_t(state.range(0)) * MiB);
    const TCodePage utf8 = TCodePage::Utf8();
    for (auto _ : state) {
        String text;
        if (!utf8.Decode(bytes, text))
            state.SkipWithError("not UTF-8");
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_LineBreaks(benchmark::State &state, const std::string &kind)
{
    const RawBytes &bytes = noteBytes(kind, size_t(state.range(0)) * MiB);
    const TCodePage codePage = kind == "sjis" ? TCodePage::ShiftJis() : TCodePage::Utf8();
    for (auto _ : state) {
        RawBytes adjusted = AdjustLineBreaks(bytes, codePage);
        benchmark::DoNotOptimize(adjusted.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// ---------------------------------------------------------------------------
// Loading: the bytes of a file into a memo that was never shown

void BM_Load(benchmark::State &state, const std::string &kind)
{
    const RawBytes &bytes = noteBytes(kind, size_t(state.range(0)) * MiB);
    enterDirectory(false);
    writeNoteFile(1, bytes);
    Forms forms;
    TMemo *memo = Form2->Memo1;
    for (auto _ : state) {
        state.PauseTiming();
        memo->SetText(String());
        // The memory a load fills is new to the process, as at start-up:
        // what the last iteration freed goes back to the system first.
        malloc_trim(0);
        state.ResumeTiming();
        LoadMemoFile(MemoSlot(1), memo);
    }
    if (memo->IsFilled())
        state.SkipWithError("the memo was filled");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// ---------------------------------------------------------------------------
// Opening a memo window: the note was read at start-up, as the program does
// before its bar appears; then the window is shown as its button shows it,
// reloading the file and filling its memo, until the text is drawn. Beside
// it, in the same iterations and taking turns with it so that both meet the
// machine in the same state, the toolkit's own cost of the same: a plain
// text widget of the memo's size, font and wrapping in a window of the memo
// window's size, filled with the same text and shown.

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double openMemoWindowOnce()
{
    auto forms = std::make_unique<Forms>();
    Form1->Show();
    PaintCounter painted(editOf(Form2->Memo1)->viewport());
    const Clock::time_point start = Clock::now();
    Form2->Show();
    waitForPaint(painted);
    return millisecondsSince(start);
}

struct MemoLook {
    QFont font;
    QRect geometry;
    QSize windowSize;
    QTextOption::WrapMode wordWrap;
    int frameStyle;
    int lineWidth;
};

MemoLook memoLook()
{
    Forms forms;
    const MemoEdit *memo = editOf(Form2->Memo1);
    return {memo->font(),         memo->geometry(),   memo->window()->size(),
            memo->wordWrapMode(), memo->frameStyle(), memo->lineWidth()};
}

double toolkitFillShowOnce(const String &text, const MemoLook &look)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    window->resize(look.windowSize);
    auto *edit = new QPlainTextEdit(window.get());
    edit->setGeometry(look.geometry);
    edit->setFont(look.font);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(look.wordWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFrameStyle(look.frameStyle);
    edit->setLineWidth(look.lineWidth);
    PaintCounter painted(edit->viewport());
    const Clock::time_point start = Clock::now();
    edit->setPlainText(text);
    window->show();
    waitForPaint(painted);
    return millisecondsSince(start);
}

// The time is the memo window's; the counters give the toolkit's and the
// ratio of the two sums.
void BM_OpenMemoWindow(benchmark::State &state, Shape shape)
{
    const RawBytes &bytes = noteBytes(kindOf(shape), size_t(state.range(0)) * MiB);
    enterDirectory(false);
    writeNoteFile(1, bytes);
    for (int slot = 2; slot <= MemoSlotCount; ++slot)
        writeNoteFile(slot, "another note");
    const String text = DecodeMemoBytes(bytes).text;
    const MemoLook look = memoLook();
    double memobar = 0, toolkit = 0;
    bool memobarFirst = true;
    for (auto _ : state) {
        double ours, theirs;
        if (memobarFirst) {
            ours = openMemoWindowOnce();
            theirs = toolkitFillShowOnce(text, look);
        } else {
            theirs = toolkitFillShowOnce(text, look);
            ours = openMemoWindowOnce();
        }
        memobarFirst = !memobarFirst;
        memobar += ours;
        toolkit += theirs;
        state.SetIterationTime(ours / 1000);
    }
    state.counters["toolkit_ms"] = toolkit / double(state.iterations());
    state.counters["ratio"] = memobar / toolkit;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// ---------------------------------------------------------------------------
// Saving: an edited memo's text into the bytes of its file

// A memo window open with the note and edited, as before a save.
struct OpenNote {
    Forms forms;
    TMemo *memo;
    explicit OpenNote(const RawBytes &bytes)
    {
        writeNoteFile(1, bytes);
        Form2->Show();
        memo = Form2->Memo1;
    }
};

// The conversion alone: the widget's text to the file's bytes, in memory.
void BM_SaveConvert(benchmark::State &state)
{
    const RawBytes &bytes = noteBytes("lines", size_t(state.range(0)) * MiB);
    enterDirectory(false);
    OpenNote note(bytes);
    size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(note.memo);
        state.ResumeTiming();
        NoteText &text = note.memo->Note();
        const RawBytes out = EncodeMemoText(text.Text(), text.CodePage());
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    if (written < bytes.size())
        state.SkipWithError("short conversion");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}

// The whole save of an edited memo. On tmpfs the flushes cost nothing, so
// this is the conversion and the write; on disk it is the safe save with
// its flushes.
void BM_SaveFile(benchmark::State &state, bool onDisk)
{
    const RawBytes &bytes = noteBytes("lines", size_t(state.range(0)) * MiB);
    enterDirectory(onDisk);
    OpenNote note(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        touch(note.memo);
        state.ResumeTiming();
        SaveMemoFile(MemoSlot(1), note.memo);
    }
    RawBytes saved;
    if (ReadWholeFile(QStringLiteral("Memo1.txt"), saved, nullptr) != ReadStatus::Ok)
        state.SkipWithError("the saved note cannot be read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saved.size()));
}

// The exit save: five 8 MiB notes, every memo window opened and edited.
void BM_ExitSave(benchmark::State &state, bool onDisk)
{
    const RawBytes &bytes = noteBytes("lines", 8 * MiB);
    enterDirectory(onDisk);
    for (int slot = 1; slot <= MemoSlotCount; ++slot)
        writeNoteFile(slot, bytes);
    Forms forms;
    Form1->Show();
    for (int slot = 1; slot <= MemoSlotCount; ++slot)
        TForm1::MemoFormOfSlot(slot)->Show();
    for (auto _ : state) {
        state.PauseTiming();
        for (int slot = 1; slot <= MemoSlotCount; ++slot)
            touch(TForm1::MemoFormOfSlot(slot)->Memo1);
        state.ResumeTiming();
        Form1->Close();
    }
    size_t total = 0;
    for (int slot = 1; slot <= MemoSlotCount; ++slot) {
        RawBytes saved;
        if (ReadWholeFile(QStringLiteral("Memo%1.txt").arg(slot), saved, nullptr) != ReadStatus::Ok)
            state.SkipWithError("a saved note cannot be read");
        total += saved.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

// ---------------------------------------------------------------------------
// Typing, with the recovery journal and without it

// Types one key at the end of the memo's text, as the key's press and
// release reach its widget, and runs the event loop until the widget has
// drawn it; the time that took, in milliseconds. Every 60th key breaks the
// line.
double typeOneKey(MemoEdit *edit, PaintCounter &painted, long count)
{
    const bool lineBreak = count % 60 == 59;
    const Qt::Key key = lineBreak ? Qt::Key_Return : Qt::Key_A;
    const QString text = lineBreak ? QStringLiteral("\r") : QString(QChar(u'a' + int(count % 26)));
    const int seen = painted.count;
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
    waitForPaint(painted, seen);
    return millisecondsSince(start);
}

// Keys typed one after the other into a memo, turn by turn.
struct Typed {
    double ms = 0;
    double slowestMs = 0;
    long keys = 0;
    std::vector<double> turnKeyMs; // the mean key of each turn
};

void typeFor(TMemo *memo, double ms, Typed &typed)
{
    MemoEdit *edit = editOf(memo);
    PaintCounter painted(edit->viewport());
    const double msBefore = typed.ms;
    const long keysBefore = typed.keys;
    const Clock::time_point start = Clock::now();
    while (millisecondsSince(start) < ms) {
        const double key = typeOneKey(edit, painted, typed.keys);
        typed.ms += key;
        typed.slowestMs = std::max(typed.slowestMs, key);
        ++typed.keys;
    }
    typed.turnKeyMs.push_back((typed.ms - msBefore) / double(typed.keys - keysBefore));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void waitWhileJournalPending(TMemoForm *form)
{
    QDeadlineTimer deadline(120000);
    while (form->Journal().Pending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The latency of a key, from its press until the memo has drawn it, while
// typing into a note of the size given, with the journal and without it (the
// memo's OnChange let go). The two take turns of a few seconds each in the
// same memo, each turn several of the journal's writes long, so that every
// journal turn holds its writes' cost; between turns the journal finishes,
// untimed, so that none of its work falls into the other turn. A turn of
// each comes first, untimed (the first keys pay for the memo's first layout
// and the journal's first write), and which of the two goes first
// alternates, so that neither always types into a note the other has just
// made longer. The figures are the medians of the turns' mean keys: now and
// then this machine runs every key of a turn a tenth or more slower, for
// reasons of its own, and one such turn must not decide the comparison.
// The mean keys over all turns and the slowest key of each are given too.
void BM_Typing(benchmark::State &state)
{
    const RawBytes &bytes = noteBytes("lines", size_t(state.range(0)) * MiB);
    const double turnMs = state.range(0) >= 8 ? 8000 : 2000;
    enterDirectory(false);
    OpenNote note(bytes);
    const TNotifyEvent journal = note.memo->OnChange;
    editOf(note.memo)->moveCursor(QTextCursor::End);
    Typed on, off;
    auto journalTurn = [&](Typed &typed) {
        note.memo->OnChange = journal;
        typeFor(note.memo, turnMs, typed);
        waitWhileJournalPending(Form2);
        note.memo->OnChange = nullptr;
    };
    Typed warmUp;
    journalTurn(warmUp);
    typeFor(note.memo, turnMs, warmUp);
    bool journalFirst = true;
    for (auto _ : state) {
        const double before = on.ms;
        if (!journalFirst)
            typeFor(note.memo, turnMs, off);
        journalTurn(on);
        if (journalFirst)
            typeFor(note.memo, turnMs, off);
        journalFirst = !journalFirst;
        state.SetIterationTime((on.ms - before) / 1000);
    }
    note.memo->OnChange = journal;
    state.counters["on_key_ms"] = median(on.turnKeyMs);
    state.counters["off_key_ms"] = median(off.turnKeyMs);
    state.counters["ratio"] = median(on.turnKeyMs) / median(off.turnKeyMs);
    state.counters["on_mean_key_ms"] = on.ms / double(on.keys);
    state.counters["off_mean_key_ms"] = off.ms / double(off.keys);
    state.counters["on_slowest_ms"] = on.slowestMs;
    state.counters["off_slowest_ms"] = off.slowestMs;
}

// Watches the journal's folder for entries put in their place.
class EntryWatch {
public:
    EntryWatch()
    {
        String reason;
        if (!MakePrivateFolder(JournalFolder(), &reason)) {
            std::fprintf(stderr, "memobar_bench: no journal folder: %s\n", qPrintable(reason));
            std::exit(1);
        }
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(JournalFolder()).constData(), IN_MOVED_TO) < 0) {
            std::fprintf(stderr, "memobar_bench: cannot watch the journal folder\n");
            std::exit(1);
        }
    }
    ~EntryWatch() { ::close(fd_); }
    // True when an entry has taken its place since the last call.
    bool renamed()
    {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(fd_, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int fd_ = -1;
};

// True when the entry of slot 1 ends with `tail`.
bool entryEndsWith(const QByteArray &tail)
{
    QFile entry(EntryPath(NotesFolder(), 1));
    if (!entry.open(QIODevice::ReadOnly) || entry.size() < tail.size() || !entry.seek(entry.size() - tail.size()))
        return false;
    return entry.read(tail.size()) == tail;
}

// The time from the last key typed until the journal's entry that holds it
// is on disk: keys typed one after another for two seconds, the last of them
// a mark of their own, and then none, as when the typist stops.
void BM_JournalDelay(benchmark::State &state)
{
    const RawBytes &bytes = noteBytes("lines", size_t(state.range(0)) * MiB);
    enterDirectory(false);
    writeNoteFile(1, bytes);
    Forms forms;
    Form2->Show();
    MemoEdit *edit = editOf(Form2->Memo1);
    edit->moveCursor(QTextCursor::End);
    EntryWatch watch;
    Typed typed;
    int round = 0;
    for (auto _ : state) {
        typeFor(Form2->Memo1, 2000, typed);
        const QByteArray mark = "#" + QByteArray::number(++round) + "#";
        QTest::keyClicks(edit, QString::fromLatin1(mark));
        const Clock::time_point start = Clock::now();
        QDeadlineTimer deadline(120000);
        while (!(watch.renamed() && entryEndsWith(mark)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(millisecondsSince(start) / 1000);
        waitWhileJournalPending(Form2);
    }
}

// ---------------------------------------------------------------------------
// The first line

enum class FirstParagraph { Short100, OneParagraph };

// The first displayed line of a note whose first paragraph is 100 bytes (and
// the rest of the note `size` more), or of a note that is one paragraph of
// `size` bytes. `edited`: the memo is open and edited, so the line comes from
// the widget.
void BM_FirstLine(benchmark::State &state, FirstParagraph first, bool edited)
{
    const size_t size = size_t(state.range(0));
    RawBytes bytes;
    if (first == FirstParagraph::Short100)
        bytes = RawBytes(utf8Note(100, Shape::Paragraph).constData(), 100) + "\n"
            + (size > 0 ? noteBytes("lines", size) : RawBytes());
    else
        bytes = noteBytes("para", size);
    enterDirectory(false);
    std::unique_ptr<OpenNote> open;
    std::unique_ptr<Forms> forms;
    TMemo *memo;
    if (edited) {
        open = std::make_unique<OpenNote>(bytes);
        memo = open->memo;
        touch(memo);
    } else {
        forms = std::make_unique<Forms>();
        memo = Form2->Memo1;
        memo->SetText(DecodeMemoBytes(bytes).text);
    }
    for (auto _ : state) {
        const String line = memo->Lines->Strings(0);
        benchmark::DoNotOptimize(line.constData());
    }
    state.counters["note_bytes"] = double(bytes.size());
}

} // namespace

BENCHMARK(BM_DecodeShiftJis)->ArgsProduct({allSizes})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8)->ArgsProduct({allSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineBreaks, lines, std::string("lines"))->ArgsProduct({allSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineBreaks, para, std::string("para"))->ArgsProduct({allSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineBreaks, sjis, std::string("sjis"))->ArgsProduct({allSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, lines, std::string("lines"))->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, para, std::string("para"))->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, sjis, std::string("sjis"))->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMemoWindow, lines, Shape::Lines)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMemoWindow, lines, Shape::Lines)
    ->Arg(8)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMemoWindow, lines, Shape::Lines)
    ->Arg(32)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMemoWindow, para, Shape::Paragraph)
    ->Arg(1)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Typing)->Arg(1)->Arg(32)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalDelay)->Arg(1)->Arg(8)->Arg(32)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConvert)->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveFile, tmpfs, false)->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveFile, disk, true)->ArgsProduct({noteSizes})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExitSave, tmpfs, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExitSave, disk, true)->Unit(benchmark::kMillisecond);
// The first-line figures are small and compared with each other: medians of
// five runs, so that a busy moment of the machine does not decide.
BENCHMARK_CAPTURE(BM_FirstLine, short_first_paragraph, FirstParagraph::Short100, false)
    ->Arg(0)
    ->Arg(8 * MiB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_FirstLine, one_paragraph, FirstParagraph::OneParagraph, false)
    ->Arg(8 * MiB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_FirstLine, one_paragraph_edited, FirstParagraph::OneParagraph, true)
    ->Arg(8 * MiB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char *argv[])
{
    // Windows are made and drawn off the screen; notes are read as UTF-8
    // where the locale says nothing else.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Application->Initialize(argc, argv))
        return 1;
    qputenv("XDG_STATE_HOME", QFile::encodeName(directories().state.path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir::setCurrent(QDir::rootPath());
    return 0;
}
