#include "JournalWriter.h"

#include "Application.h"
#include "Checksum.h"
#include "LineBreaks.h"
#include "MemoText.h"
#include "Wtf8.h"

#include <exception>

namespace {

using Clock = std::chrono::steady_clock;

long long wallClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool JournalWriter::MatchesFile(const String &path, const JournalJob &job, const RawBytes &text, bool loneSurrogates)
{
    const NoteFileState &base = job.entry.base;
    if (!base.known)
        return false;
    if (!base.exists)
        return job.entry.text.isEmpty();
    // A UTF-8 note without held bytes is saved as exactly the entry's bytes.
    RawBytes encoded;
    const RawBytes *saved = &text;
    if (job.codePage.kind() != TCodePage::Kind::Utf8 || loneSurrogates) {
        encoded = EncodeMemoText(job.entry.text, job.codePage);
        saved = &encoded;
    }
    const uint64_t checksum = Checksum64(saved->data(), saved->size());
    if (saved->size() == size_t(base.stamp.size) && checksum == base.checksum)
        return true;
    // A file with other line breaks than CR LF loads as text that a save
    // writes with CR LF: that is what the text is compared with, worked out
    // once from the file itself while it is still as it was loaded.
    // A file changed since cannot tell; it is not read again for the same
    // load.
    SavedForm &form = savedForms_[path];
    if (!SameFileState(form.of, base.stamp)) {
        form = SavedForm{base.stamp, false, 0, 0};
        RawBytes bytes;
        FileStamp now;
        const String file = job.entry.folder + QLatin1Char('/') + String::fromUtf8(MemoSlot(job.entry.slot).FileName);
        if (ReadWholeFile(file, bytes, nullptr, MemoFileByteLimit, nullptr, &now) == ReadStatus::Ok
            && SameFileState(now, base.stamp)) {
            const RawBytes adjusted = AdjustLineBreaks(bytes, job.codePage);
            form = SavedForm{base.stamp, true, adjusted.size(), Checksum64(adjusted.data(), adjusted.size())};
        }
    }
    return form.known && saved->size() == form.size && checksum == form.checksum;
}

JournalWriter::JournalWriter(String programName) : programName_(std::move(programName)) {}

JournalWriter::~JournalWriter()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void JournalWriter::Submit(JournalJob job)
{
    const String path = EntryPath(job.entry.folder, job.entry.slot);
    if (path.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.insert_or_assign(path, std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void JournalWriter::Flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && working_.isEmpty(); });
}

JournalWriter::Progress JournalWriter::ProgressOf(const String &entryPath) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Progress progress;
    progress.busy = working_ == entryPath || waiting_.count(entryPath) != 0;
    const auto cost = costs_.find(entryPath);
    if (cost != costs_.end())
        progress.lastCost = cost->second;
    return progress;
}

void JournalWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping, the jobs still waiting are done first.
        if (waiting_.empty())
            return;
        auto next = waiting_.begin();
        const String path = next->first;
        JournalJob job = std::move(next->second);
        waiting_.erase(next);
        working_ = path;
        lock.unlock();

        const Clock::time_point start = Clock::now();
        String reason;
        const bool done = Perform(path, job, reason);
        const std::chrono::nanoseconds cost = job.mainThreadCost + (Clock::now() - start);
        // The text goes here, off the main thread, which may hold the last
        // other reference to it.
        job = JournalJob();

        lock.lock();
        working_.clear();
        costs_[path] = cost;
        const bool report = !done && !reported_;
        reported_ = reported_ || report;
        changed_.notify_all();
        if (report) {
            lock.unlock();
            ReportJournalProblem(programName_,
                                 QStringLiteral("書きかけのメモの控え \"%1\" を書き込めません (%2)").arg(path, reason));
            lock.lock();
        }
    }
}

bool JournalWriter::Perform(const String &path, JournalJob &job, String &reason)
{
    try {
        if (!job.remove) {
            job.entry.text = job.text.Text();
            bool lone = false;
            const RawBytes text = EncodeWtf8(job.entry.text, &lone);
            if (!MatchesFile(path, job, text, lone)) {
                job.entry.writtenNs = wallClockNs();
                return WriteEntry(path, EntryBytes(job.entry, text), &reason);
            }
        }
        return RemoveEntry(path, &reason);
    } catch (const std::exception &error) {
        // Out of memory for a copy of a large note: the next change tries
        // again.
        reason = String::fromUtf8(error.what());
        return false;
    }
}

namespace {

std::weak_ptr<JournalWriter> &sharedWriter()
{
    static std::weak_ptr<JournalWriter> writer;
    return writer;
}

} // namespace

std::shared_ptr<JournalWriter> SharedJournalWriter()
{
    std::shared_ptr<JournalWriter> writer = sharedWriter().lock();
    if (!writer) {
        writer = std::make_shared<JournalWriter>(Application->Title());
        sharedWriter() = writer;
    }
    return writer;
}

void FlushRecoveryJournal()
{
    if (const std::shared_ptr<JournalWriter> writer = sharedWriter().lock())
        writer->Flush();
}
