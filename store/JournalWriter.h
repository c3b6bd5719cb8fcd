#pragma once
// The thread that writes the recovery journal, off the keystroke path.
//
// The main thread hands over jobs, each what one note's entry should be now;
// the thread encodes the text, tells whether it is what the note's file
// holds, and writes the entry or removes it. The hand-over is the one thing
// the two share, under one lock: a job for an entry replaces the job still
// waiting for it, and what the thread reports back (whether it is at work
// on an entry, what the last write of each cost) is read under the same
// lock. The thread starts with the first job and is joined, with every job
// done, when the writer is destroyed.
#include "CodePage.h"
#include "Memo.h"
#include "RecoveryJournal.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct JournalJob {
    // The entry to write: its base is the note's file as last loaded or
    // saved, its text made on the thread from `text`. For a removal only the
    // folder and slot count.
    JournalEntry entry;
    TMemoSnapshot text;
    bool remove = false;
    // The note's code page, in which a save would write the text.
    TCodePage codePage = TCodePage::Utf8();
    // What getting the text cost the main thread.
    std::chrono::nanoseconds mainThreadCost{0};
};

class JournalWriter {
public:
    // `programName` begins the one line on standard error that reports the
    // first entry that could not be written or removed.
    explicit JournalWriter(String programName);
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    void Submit(JournalJob job);
    // Waits until every job handed over is done.
    void Flush();

    struct Progress {
        bool busy = false;                    // a job for the entry waits or runs
        std::chrono::nanoseconds lastCost{0}; // of its last job: main thread and this one
    };
    Progress ProgressOf(const String &entryPath) const;

private:
    void Run();
    // Does one job; false, with the reason, when it failed.
    bool Perform(const String &path, JournalJob &job, String &reason);
    // True when saving the job's text would write what its note's file
    // held when last loaded or saved: the memo holds nothing the file does
    // not. `text` is the text as EncodeWtf8 gave it.
    bool MatchesFile(const String &path, const JournalJob &job, const RawBytes &text, bool loneSurrogates);

    // What a save of a note's file as loaded would write, by entry path:
    // the thread's own, never shared.
    struct SavedForm {
        FileStamp of;
        bool known = false;
        size_t size = 0;
        uint64_t checksum = 0;
    };
    std::map<String, SavedForm> savedForms_;

    const String programName_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<String, JournalJob> waiting_; // by entry path
    String working_;                       // the entry being written, if any
    std::map<String, std::chrono::nanoseconds> costs_;
    bool stopping_ = false;
    bool reported_ = false;
    std::thread thread_;
};

// The writer that the memos share, made when first asked for and gone with
// the last memo that holds it.
std::shared_ptr<JournalWriter> SharedJournalWriter();

// Waits until everything handed to the shared writer is on disk.
void FlushRecoveryJournal();
