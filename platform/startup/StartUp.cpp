#include "StartUp.h"

#include "Checksum.h"
#include "FileAccess.h"
#include "ReadAhead.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

struct ReadAheadFile {
    FileStamp stamp;
    uint64_t checksum = 0;
    MemoReading reading{{String(), TCodePage::Utf8()}, nullptr, 0};
};

namespace {

// What the main thread holds once the start-up thread is joined.
struct Held {
    std::vector<String> toRead;
    std::map<String, std::shared_ptr<ReadAheadFile>> files;
};

Held &held()
{
    static Held theHeld;
    return theHeld;
}

bool settled(const FileStamp &stamp, int settleMs)
{
    const long long since = stamp.takenNs - (long long)settleMs * 1000000ll;
    return stamp.modifiedNs < since && stamp.changedNs < since;
}

std::shared_ptr<ReadAheadFile> readAhead(const String &name, const TCodePage &system, int settleMs)
{
    // A file changed a moment ago is not even opened: the preload reads it.
    auto file = std::make_shared<ReadAheadFile>();
    if (!StampOfFile(name, file->stamp) || !settled(file->stamp, settleMs))
        return nullptr;
    // A file too large for a memo, or one that cannot be read, is left to
    // the preload, which reports it.
    RawBytes bytes;
    if (ReadWholeFile(name, bytes, nullptr, MemoFileByteLimit, nullptr, &file->stamp) != ReadStatus::Ok
        || !settled(file->stamp, settleMs))
        return nullptr;
    file->checksum = Checksum64(bytes.data(), bytes.size());
    file->reading = ReadMemoBytes(std::move(bytes), system);
    return file;
}

// A file this large is read on a helper thread of its own; a smaller one
// takes less time to read than a thread takes to start.
constexpr long long OwnThreadBytes = 256 * 1024;

// Starts reading `name` ahead, on a thread of its own when it is large, or
// leaves it to whoever asks the result: a small file, or when no thread can
// be had.
std::future<std::shared_ptr<ReadAheadFile>> startReadingAhead(const String &name, const TCodePage &system,
                                                              int settleMs)
{
    auto read = [name, system, settleMs] { return readAhead(name, system, settleMs); };
    FileStamp stamp;
    if (StampOfFile(name, stamp) && stamp.size >= OwnThreadBytes) {
        try {
            return std::async(std::launch::async, read);
        } catch (const std::system_error &) {
        }
    }
    return std::async(std::launch::deferred, read);
}

} // namespace

StartUpThread::StartUpThread(std::vector<String> fileNames, int settleMs)
{
    // Code pages other than UTF-8 and Shift-JIS go through the C library's
    // converters, which depend on the locale that the toolkit sets while it
    // starts; those notes are read by the preload alone.
    const TCodePage system = TCodePage::System();
    if (system.kind() == TCodePage::Kind::Other)
        fileNames.clear();
    std::packaged_task<StartUpResults()> work([names = std::move(fileNames), system, settleMs] {
        StartUpResults results;
        // Each large note is read on a thread of its own, so that five large
        // notes take about as long as one: read one after the other, five
        // 1 MiB notes outlast the toolkit's start and keep the first window
        // waiting. Small ones are read here, after the measures. All of them
        // are done before this thread is.
        std::vector<std::future<std::shared_ptr<ReadAheadFile>>> reads;
        for (const String &name : names)
            reads.push_back(startReadingAhead(name, system, settleMs));
        // The font configuration is the library's own, shared by every
        // thread: loaded here, the toolkit finds it loaded.
        results.measures = ReadTextMeasuresRecord();
        if (!results.measures.holds)
            FcInit();
        for (size_t i = 0; i < names.size(); ++i) {
            if (std::shared_ptr<ReadAheadFile> file = reads[i].get())
                results.files.emplace(names[i], std::move(file));
        }
        return results;
    });
    results_ = work.get_future();
    thread_ = std::thread(std::move(work));
}

StartUpThread::~StartUpThread()
{
    if (thread_.joinable())
        thread_.join();
}

StartUpResults StartUpThread::Join()
{
    if (thread_.joinable())
        thread_.join();
    // Out of memory on the thread: the start goes on without its help.
    try {
        return results_.get();
    } catch (const std::exception &) {
        return StartUpResults();
    }
}

void UseStartUpResults(StartUpResults results)
{
    UseTextMeasuresRecord(std::move(results.measures));
    held().files = std::move(results.files);
}

std::vector<String> TakeFilesToReadAhead()
{
    return std::move(held().toRead);
}

void ReadAheadWhileStarting(std::vector<String> fileNames)
{
    held().toRead = std::move(fileNames);
}

std::optional<MemoReading> TakeReadAhead(const String &fileName, FileStamp *stamp, uint64_t *checksum)
{
    auto &files = held().files;
    const auto found = files.find(fileName);
    if (found == files.end())
        return std::nullopt;
    const std::shared_ptr<ReadAheadFile> file = std::move(found->second);
    files.erase(found);
    FileStamp now;
    if (!StampOfFile(fileName, now) || !SameFileState(now, file->stamp))
        return std::nullopt;
    if (stamp)
        *stamp = file->stamp;
    if (checksum)
        *checksum = file->checksum;
    return std::move(file->reading);
}
