#include "MemoFile.h"

#include "Checksum.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FileAccess.h"
#include "Memo.h"
#include "MemoText.h"
#include "ReadAhead.h"
#include "SysUtils.h"

namespace {

String fileNameOf(const TMemoSlot &slot)
{
    return String::fromUtf8(slot.FileName);
}

} // namespace

bool MemoFileExists(const TMemoSlot &slot)
{
    return FileExists(fileNameOf(slot));
}

namespace {

// What the file holds now: read ahead at start-up while its file is
// unchanged since, else read here; valid UTF-8 comes undecoded (see
// ReadMemoBytes). Nothing when it decodes to exactly what `note` holds,
// found without making its text anew (a note read again as its window
// opens). `state` receives the file's state as it was read.
std::optional<MemoReading> readNote(const String &name, NoteText &note, NoteFileState &state)
{
    state.known = state.exists = true;
    if (std::optional<MemoReading> ahead = TakeReadAhead(name, &state.stamp, &state.checksum))
        return ahead;
    RawBytes bytes;
    String reason;
    const ReadStatus status = ReadWholeFile(name, bytes, &reason, MemoFileByteLimit, nullptr, &state.stamp);
    if (status == ReadStatus::TooLarge)
        throw EMemoCapacityError(ExpandFileName(name), NoteText::Capacity);
    if (status != ReadStatus::Ok)
        throw EFOpenError(ExpandFileName(name), reason);
    state.checksum = Checksum64(bytes.data(), bytes.size());
    if (MemoBytesDecodeTo(bytes, note.Text(), note.CodePage()))
        return std::nullopt;
    return ReadMemoBytes(std::move(bytes), TCodePage::System());
}

void loadNote(const String &name, NoteText &note, NoteFileState &state)
{
    std::optional<MemoReading> reading = readNote(name, note, state);
    if (!reading)
        return;
    const TCodePage codePage = reading->content.codePage;
    // A note not decoded yet goes into an empty memo as it is: its text is
    // made when first needed. (The preload's memos are empty.)
    if (reading->bytes && note.IsEmpty()) {
        if (reading->length != 0 && !note.SetReading(std::move(*reading)))
            throw EMemoCapacityError(ExpandFileName(name), NoteText::Capacity);
        note.SetCodePage(codePage);
        return;
    }
    String text = reading->bytes ? DecodeValidUtf8Memo(*reading->bytes) : std::move(reading->content.text);
    // The memo is left untouched when the file holds what it shows.
    if (text != note.Text() && !note.SetText(std::move(text)))
        throw EMemoCapacityError(ExpandFileName(name), NoteText::Capacity);
    note.SetCodePage(codePage);
}

} // namespace

void LoadMemoFile(const TMemoSlot &slot, TMemo *memo, NoteFileState *state)
{
    const String name = fileNameOf(slot);
    NoteText &note = memo->Note();
    NoteFileState read;
    // A file that is there but cannot be loaded must not be emptied by the
    // next save: the note refuses saving until a load succeeds.
    try {
        loadNote(name, note, read);
    } catch (...) {
        note.SetLoadRefused(true);
        throw;
    }
    note.SetLoadRefused(false);
    memo->SetModified(false);
    if (state)
        *state = read;
}

void SaveMemoFile(const TMemoSlot &slot, TMemo *memo, NoteFileState *state)
{
    const String name = fileNameOf(slot);
    NoteText &note = memo->Note();
    // What the file holds could not be read, so what the memo holds must
    // not replace it.
    if (note.LoadRefused())
        return;
    TCodePage written = note.CodePage();
    const RawBytes bytes = EncodeMemoText(note.Text(), note.CodePage(), &written);
    String reason;
    switch (WriteWholeFileSafely(name, bytes, &reason)) {
    case WriteStatus::Ok:
        note.SetCodePage(written);
        memo->SetModified(false);
        if (state) {
            // Stamped right after the write: nobody else is expected to
            // write the note in between, and if somebody did, the stamp
            // tells the later look that the file changed.
            NoteFileState saved;
            saved.known = true;
            saved.exists = StampOfFile(name, saved.stamp);
            saved.checksum = Checksum64(bytes.data(), bytes.size());
            *state = saved;
        }
        return;
    case WriteStatus::CreateFailed:
        throw EFCreateError(ExpandFileName(name), reason);
    case WriteStatus::WriteFailed:
        throw EWriteError(ExpandFileName(name), reason);
    }
}

void ReadMemoFilesWhileStarting()
{
    std::vector<String> names;
    for (int number = 1; number <= MemoSlotCount; ++number)
        names.push_back(fileNameOf(MemoSlot(number)));
    ReadAheadWhileStarting(std::move(names));
}

void ShowMissingFileMessage(const TMemoSlot &slot)
{
    ShowMessage(String::fromUtf8(slot.MissingMessage));
}
