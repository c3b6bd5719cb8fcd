#include "MemoReadAhead.h"

#include "FileAccess.h"
#include "Memo.h"

#include <array>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Only a file that had been left alone this long before it was read is read
// ahead; a note saved a moment before the start is read by the preload.
constexpr int SettledSeconds = 3;

// Notes of this many bytes in all are read by one thread.
constexpr long long OneThreadBytes = 1024 * 1024;

struct ReadAhead {
    FileStamp stamp;
    std::optional<MemoReading> reading;
};

struct Reads {
    std::mutex mutex;
    std::array<std::future<std::optional<ReadAhead>>, MemoSlotCount> notes;
    std::vector<std::thread> readers;
    ~Reads()
    {
        for (std::thread &reader : readers)
            reader.join();
    }
};

Reads &reads()
{
    static Reads theReads;
    return theReads;
}

std::optional<ReadAhead> readAhead(String name, TCodePage system)
{
    // A note changed a moment ago is not even opened: the preload reads it.
    ReadAhead result;
    if (!StampOfFile(name, result.stamp) || !FileStampIsSettled(result.stamp, SettledSeconds))
        return std::nullopt;
    RawBytes bytes;
    // A file too large for a memo, or one that cannot be read, is left to
    // the preload, which reports it.
    if (ReadWholeFile(name, bytes, nullptr, size_t(4 * TMemo::Capacity), nullptr, &result.stamp) != ReadStatus::Ok
        || !FileStampIsSettled(result.stamp, SettledSeconds))
        return std::nullopt;
    result.reading = ReadMemoBytes(std::move(bytes), system);
    return result;
}

} // namespace

void StartMemoReadAhead()
{
    // The locale is asked here, on the main thread. Code pages other than
    // UTF-8 and Shift-JIS go through the C library's converters, which
    // depend on the locale that the toolkit sets while it starts; those
    // notes are read by the preload alone.
    const TCodePage system = TCodePage::System();
    if (system.kind() == TCodePage::Kind::Other)
        return;
    Reads &r = reads();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.readers.empty())
        return;
    // Making a thread costs the main thread more than a small note costs to
    // read: small notes are read by one thread, in slot order as the preload
    // takes them; large ones each by a thread of its own.
    long long total = 0;
    for (int number = 1; number <= MemoSlotCount; ++number) {
        FileStamp stamp;
        if (StampOfFile(String::fromUtf8(MemoSlot(number).FileName), stamp))
            total += stamp.size;
    }
    const int threads = total <= OneThreadBytes ? 1 : MemoSlotCount;
    auto promises = std::make_shared<std::array<std::promise<std::optional<ReadAhead>>, MemoSlotCount>>();
    for (size_t i = 0; i < promises->size(); ++i)
        r.notes[i] = (*promises)[i].get_future();
    for (int first = 1; first <= threads; ++first) {
        r.readers.emplace_back([promises, system, first, threads] {
            for (int number = first; number <= MemoSlotCount; number += threads) {
                auto &promise = (*promises)[size_t(number - 1)];
                try {
                    promise.set_value(readAhead(String::fromUtf8(MemoSlot(number).FileName), system));
                } catch (...) {
                    promise.set_exception(std::current_exception());
                }
            }
        });
    }
}

std::optional<MemoReading> TakeMemoReadAhead(const TMemoSlot &slot)
{
    std::future<std::optional<ReadAhead>> pending;
    {
        Reads &r = reads();
        std::lock_guard<std::mutex> lock(r.mutex);
        pending = std::move(r.notes[size_t(slot.Number - 1)]);
    }
    if (!pending.valid())
        return std::nullopt;
    std::optional<ReadAhead> read;
    try {
        read = pending.get();
    } catch (const std::exception &) {
        return std::nullopt;  // out of memory while reading ahead: the preload reads again
    }
    FileStamp now;
    if (!read || !StampOfFile(String::fromUtf8(slot.FileName), now) || !SameFileState(now, read->stamp))
        return std::nullopt;
    return std::move(read->reading);
}

void WaitForMemoReadAhead()
{
    Reads &r = reads();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto &note : r.notes) {
        if (note.valid())
            note.wait();
    }
}

void FinishMemoReadAhead()
{
    std::array<std::future<std::optional<ReadAhead>>, MemoSlotCount> pending;
    std::vector<std::thread> readers;
    {
        Reads &r = reads();
        std::lock_guard<std::mutex> lock(r.mutex);
        pending.swap(r.notes);
        readers.swap(r.readers);
    }
    for (std::thread &reader : readers)
        reader.join();
    for (auto &slot : pending) {
        if (slot.valid())
            slot.wait();
    }
}
