#include "MemoReadAhead.h"

#include "FileAccess.h"
#include "Memo.h"

#include <array>
#include <future>
#include <mutex>
#include <optional>

namespace {

// Only a file that had been left alone this long before it was read is read
// ahead; a note saved a moment before the start is read by the preload.
constexpr int SettledSeconds = 3;

struct ReadAhead {
    FileStamp stamp;
    std::optional<MemoReading> reading;
};

struct Reads {
    std::mutex mutex;
    std::array<std::future<std::optional<ReadAhead>>, MemoSlotCount> notes;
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
    for (int number = 1; number <= MemoSlotCount; ++number) {
        auto &slot = r.notes[size_t(number - 1)];
        if (!slot.valid())
            slot = std::async(std::launch::async, readAhead, String::fromUtf8(MemoSlot(number).FileName), system);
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
    {
        Reads &r = reads();
        std::lock_guard<std::mutex> lock(r.mutex);
        pending.swap(r.notes);
    }
    for (auto &slot : pending) {
        if (slot.valid())
            slot.wait();
    }
}
