/*
 * Paces the writing of one memo's text to its recovery entry and settles what becomes of an entry
 * from an earlier run. A text change starts a single-shot timer; when it fires, Due either takes a
 * snapshot and hands it to the shared writer, or has the entry removed if the memo is no longer
 * modified. An earlier entry goes through HoldBack, then ReadEarlierEntry, then a restore or a
 * discard. Until that hold ends, nothing here writes or removes the entry.
 */
#include "NoteJournal.h"

#include "Application.h"
#include "Memo.h"

#include <QFileInfo>

namespace {

int milliseconds(std::chrono::nanoseconds duration)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

} // namespace

NoteJournal::NoteJournal(const TMemoSlot &slot, TMemo *memo, const NoteFileState &fileState)
    : slot_(slot), memo_(memo), fileState_(fileState), folder_(NotesFolder()), path_(EntryPath(folder_, slot.Number))
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Due(); });
}

void NoteJournal::TextChanged()
{
    if (path_.isEmpty()) {
        // Said once, for the first note typed into.
        static bool told = false;
        if (!told)
            ReportJournalProblem(Application->Title(),
                                 QStringLiteral("書きかけのメモの控えを置くフォルダがありません ($XDG_STATE_HOME も "
                                                "$HOME も絶対パスではありません)"));
        told = true;
        return;
    }
    // Changes that come while a write is due are taken with it.
    if (heldBack_ || timer_.isActive())
        return;
    Schedule(FirstDelayMs);
}

void NoteJournal::Schedule(int delayMs)
{
    // With a last write that cost 120 ms and began 300 ms ago, the spacing is 1200 ms, so 900 ms
    // are left and win over a delay of 500.
    if (writer_ && lastStart_.isValid()) {
        const qint64 spacing = qint64(CostFactor) * milliseconds(writer_->ProgressOf(path_).lastCost);
        delayMs = int(qMax<qint64>(delayMs, spacing - lastStart_.elapsed()));
    }
    timer_.start(delayMs);
}

void NoteJournal::Due()
{
    if (heldBack_)
        return;
    if (writer_) {
        // While the last write runs, its cost is not known yet.
        const JournalWriter::Progress progress = writer_->ProgressOf(path_);
        if (progress.busy) {
            // Looks again after about the last known cost, within limits: 5 ms becomes 20, 900 ms
            // becomes 250.
            timer_.start(qBound(20, milliseconds(progress.lastCost), 250));
            return;
        }
        // Checked again because the write may have ended after Schedule did its sum, with a higher
        // cost than was known then.
        if (lastStart_.isValid()) {
            const qint64 left = qint64(CostFactor) * milliseconds(progress.lastCost) - lastStart_.elapsed();
            if (left > 0) {
                timer_.start(int(left));
                return;
            }
        }
    }
    if (!memo_->Modified()) {
        Clear();
        return;
    }
    // Started before the snapshot, so that the main thread's cost includes it and the spacing
    // counts from the same moment.
    lastStart_.start();
    JournalJob job;
    job.text = memo_->Snapshot();
    job.codePage = memo_->CodePage();
    job.mainThreadCost = std::chrono::nanoseconds(lastStart_.nsecsElapsed());
    Submit(std::move(job));
}

void NoteJournal::Submit(JournalJob job)
{
    job.entry.folder = folder_;
    job.entry.slot = slot_.Number;
    // fileState_ is a reference, so the entry gets the file's state as of this job, not as of
    // construction.
    job.entry.base = fileState_;
    entryMayExist_ = !job.remove;
    if (!writer_)
        writer_ = SharedJournalWriter();
    writer_->Submit(std::move(job));
}

void NoteJournal::Clear()
{
    timer_.stop();
    if (heldBack_ || !entryMayExist_)
        return;
    JournalJob job;
    job.remove = true;
    Submit(std::move(job));
}

void NoteJournal::WriteNow()
{
    timer_.stop();
    if (heldBack_ || path_.isEmpty() || !memo_->Modified())
        return;
    JournalJob job;
    job.text = memo_->Snapshot();
    job.codePage = memo_->CodePage();
    Submit(std::move(job));
}

bool NoteJournal::Pending() const
{
    return timer_.isActive() || (writer_ && writer_->ProgressOf(path_).busy);
}

bool NoteJournal::HoldBack()
{
    if (path_.isEmpty() || !QFileInfo::exists(path_))
        return false;
    timer_.stop();
    heldBack_ = true;
    // Lets a Clear after the hold remove the earlier run's file, though this run has written none.
    entryMayExist_ = true;
    return true;
}

void NoteJournal::EndHold()
{
    heldBack_ = false;
}

bool NoteJournal::ReadEarlierEntry(const String &currentText)
{
    switch (ReadEntry(folder_, slot_.Number, earlier_)) {
    case EntryStatus::Missing:
        EndHold();
        entryMayExist_ = false;
        return false;
    case EntryStatus::Damaged:
        // Not read, it is not offered; it is kept the week, as a discarded
        // entry is, in case it holds something after all.
        ReportJournalProblem(
            Application->Title(),
            QStringLiteral("書きかけのメモの控え \"%1\" を読めないので、discarded に移します").arg(path_));
        DiscardEarlierEntry();
        return false;
    case EntryStatus::Ok:
        break;
    }
    if (earlier_.text != currentText)
        return true;
    // The hold must end first: Clear submits nothing while it lasts.
    EndHold();
    Clear();
    return false;
}

void NoteJournal::RestoreEarlierEntry()
{
    EndHold();
    // Put in as the user's own typing: the memo's change brings the entry
    // up to date for this run, with this run's file state.
    memo_->SetText(earlier_.text);
    // Due reads this flag, and would remove the entry instead of writing it if the memo counted as
    // unmodified.
    memo_->SetModified(true);
    earlier_ = JournalEntry();
}

void NoteJournal::DiscardEarlierEntry()
{
    EndHold();
    earlier_ = JournalEntry();
    String reason;
    // On failure entryMayExist_ keeps its value, as the file is still in its place and a later
    // Clear has it to remove.
    if (DiscardEntry(path_, &reason)) {
        entryMayExist_ = false;
        return;
    }
    ReportJournalProblem(
        Application->Title(),
        QStringLiteral("書きかけのメモの控え \"%1\" を discarded に移せません (%2)").arg(path_, reason));
}

String UnsavedNotesQuestion(const std::vector<UnsavedNote> &notes)
{
    String text = QStringLiteral("保存されないまま終わったメモがあります。書きかけの内容を元に戻しますか？\n");
    for (const UnsavedNote &note : notes) {
        // The heading ends with a line break and each caption starts with one, so an empty line
        // sets the list apart.
        text += QLatin1Char('\n') + note.caption;
        if (note.fileChanged)
            text += QStringLiteral("（ファイルはその後に書き換えられています）");
    }
    return text;
}
