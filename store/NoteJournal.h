#pragma once
// One memo's part in the recovery journal: when its entry is written, and
// the entry that an earlier run left for its note.
//
// When the memo's text changes while it differs from the note's file, its
// entry is brought up to date: half a second after the first change not yet
// in the journal, so that typing in a small note reaches the disk within a
// second, and never sooner than ten times the last write's cost after that
// write began, so that a large note costs the main thread (which takes the
// text out of the memo) no more than a tenth of its time. Encoding and
// writing happen on the journal's thread (JournalWriter).
#include "JournalWriter.h"
#include "MemoSlot.h"
#include "NoteFileState.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <vector>

class TMemo;

class NoteJournal {
public:
    static constexpr int FirstDelayMs = 500;
    static constexpr int CostFactor = 10;

    // `fileState` is the note's file as last loaded or saved, kept by the
    // memo window, which outlives the journal.
    NoteJournal(const TMemoSlot &slot, TMemo *memo, const NoteFileState &fileState);
    NoteJournal(const NoteJournal &) = delete;
    NoteJournal &operator=(const NoteJournal &) = delete;

    // The memo's text changed (its OnChange).
    void TextChanged();
    // The memo and its file agree (a load, a save), or the program ends
    // without keeping the memo's text (the exit save leaves empty notes
    // out): the entry goes.
    void Clear();
    // The program ends and the memo's text could not be saved: its entry is
    // written now, and is on disk when FlushRecoveryJournal returns.
    void WriteNow();
    // True while a write of the entry is due or under way.
    bool Pending() const;

    // An entry that an earlier run left for this note: from HoldBack until
    // the user has decided, this journal leaves it as it is.
    // HoldBack holds it back when there is one, and tells whether it did.
    bool HoldBack();
    bool HeldBack() const { return heldBack_; }
    // Reads the entry held back. False, with the entry removed or moved to
    // discarded/ and the hold ended, when it holds nothing to offer: the
    // same text as `currentText`, or no entry of this note at all.
    [[nodiscard]] bool ReadEarlierEntry(const String &currentText);
    const JournalEntry &EarlierEntry() const { return earlier_; }
    // The user's answer: the entry's text goes into the memo (the journal
    // goes on for it), or the entry goes to discarded/.
    void RestoreEarlierEntry();
    void DiscardEarlierEntry();

private:
    void Due();
    void Schedule(int delayMs);
    void Submit(JournalJob job);
    void EndHold();

    const TMemoSlot &slot_;
    TMemo *memo_;
    const NoteFileState &fileState_;
    const String folder_;
    const String path_;
    std::shared_ptr<JournalWriter> writer_; // made with the first job
    QTimer timer_;
    QElapsedTimer lastStart_; // when the last write took its text
    bool heldBack_ = false;
    bool entryMayExist_ = false; // this run wrote it, or it was held back
    JournalEntry earlier_;
};

// A note that an earlier run left unsaved, as the user is asked about it.
struct UnsavedNote {
    String caption;   // its window's designed caption
    bool fileChanged; // its file changed since that run loaded or saved it
};

// The question that offers the user the notes an earlier run left unsaved.
String UnsavedNotesQuestion(const std::vector<UnsavedNote> &notes);
