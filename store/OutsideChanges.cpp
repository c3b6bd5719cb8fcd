#include "OutsideChanges.h"

#include "Checksum.h"
#include "Exceptions.h"
#include "FileAccess.h"
#include "SysUtils.h"

#include <QDateTime>

#include <cerrno>

FileOnDisk MemoFileSince(const TMemoSlot &slot, const NoteFileState &state)
{
    FileOnDisk disk;
    if (!state.known)
        return disk;
    const String name = String::fromUtf8(slot.FileName);
    FileStamp now;
    if (!StampOfFile(name, now))
        return disk;
    if (state.exists && SameFileState(now, state.stamp)) {
        disk.exists = true;
        return disk;
    }
    // Another stamp: read it to tell a real change from a touch. What cannot
    // be read as a file (a folder, a FIFO, no permission) counts as no file.
    if (ReadWholeFile(name, disk.bytes, nullptr) != ReadStatus::Ok) {
        disk.bytes.clear();
        return disk;
    }
    disk.exists = true;
    disk.changed = !state.exists || disk.bytes.size() != size_t(state.stamp.size)
        || Checksum64(disk.bytes.data(), disk.bytes.size()) != state.checksum;
    if (!disk.changed)
        disk.bytes.clear();
    return disk;
}

String KeepConflictCopy(const TMemoSlot &slot, const RawBytes &bytes)
{
    const String base = String::fromUtf8(slot.FileName).chopped(4) + QStringLiteral(".conflict-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A name is taken only by a copy of the same second, so a few tries do.
    for (int number = 1;; ++number) {
        const String name =
            base + (number == 1 ? String() : QStringLiteral("-%1").arg(number)) + QStringLiteral(".txt");
        String reason;
        switch (WriteNewFile(name, bytes, &reason)) {
        case WriteStatus::Ok:
            return name;
        case WriteStatus::CreateFailed:
            // Taken: the next number. Anything else is a failure.
            if (reason == SystemErrorText(EEXIST) && number < 1000)
                continue;
            throw EFCreateError(ExpandFileName(name), reason);
        case WriteStatus::WriteFailed:
            throw EWriteError(ExpandFileName(name), reason);
        }
    }
}

String ConflictMessage(const TMemoSlot &slot, const String &copyName)
{
    return QStringLiteral("%1 はほかのプログラムでも書き換えられていたので、そちらの内容を %2 "
                          "に残してから、このメモを保存しました。")
        .arg(String::fromUtf8(slot.FileName), copyName);
}
