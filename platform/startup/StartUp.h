#pragma once
// The work done on a thread of its own while the toolkit starts, and its one
// join point.
//
// Two things would otherwise keep the first window waiting:
// - the font configuration (some eight milliseconds), needed only when the
//   text measures remembered from the last start no longer hold;
// - reading and checking the notes (a few milliseconds per megabyte), each
//   large note on a helper thread of its own that the thread waits for.
// The thread owns everything it makes until Join hands it over; nothing is
// shared with the main thread meanwhile.
#include "MemoText.h"
#include "TextMeasures.h"

#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

// A file read ahead, with the state its file was in as it was read.
struct ReadAheadFile;

struct StartUpResults {
    TextMeasuresRecord measures;
    std::map<String, std::shared_ptr<ReadAheadFile>> files;
};

class StartUpThread {
public:
    // Only a file left alone for `settleMs` before it was read is read
    // ahead: a file system keeps its times in ticks of a coarse clock, so a
    // change right after the read might not show in them.
    static constexpr int SettleMs = 3000;

    // Starts the thread. Called on the main thread before the toolkit
    // starts; the locale's code page is asked here, for the same reason.
    StartUpThread(std::vector<String> fileNames, int settleMs = SettleMs);
    ~StartUpThread();
    StartUpThread(const StartUpThread &) = delete;
    StartUpThread &operator=(const StartUpThread &) = delete;

    // Waits for the thread and takes what it made. Called once the toolkit's
    // application object exists, before any text is measured and before any
    // window is made: the toolkit may start another program then (a session
    // bus for assistive technology), and a process that forks should have
    // no thread of its own busy at that moment.
    StartUpResults Join();

private:
    std::future<StartUpResults> results_;
    std::thread thread_;
};

// Puts what the thread made in place: the text measures' record, and the
// files for TakeReadAhead. Main thread only.
void UseStartUpResults(StartUpResults results);

// The file names given to ReadAheadWhileStarting, taken once.
std::vector<String> TakeFilesToReadAhead();
