#include "MemoFile.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "FileAccess.h"
#include "Memo.h"
#include "MemoReadAhead.h"
#include "MemoText.h"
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

void LoadMemoFile(const TMemoSlot &slot, TMemo *memo)
{
    const String name = fileNameOf(slot);
    // At start-up the note has usually been read already, while the toolkit
    // started; that content counts only while the file is unchanged.
    std::optional<MemoContent> content;
    if (std::optional<MemoReading> ahead = TakeMemoReadAhead(slot)) {
        // A note not decoded yet goes into an empty memo as it is: its text
        // is made when first needed. (The preload's memos are empty.)
        if (ahead->bytes && memo->Text().isEmpty()) {
            if (ahead->length != 0)
                memo->SetDeferredText(DeferredMemoText(*ahead), ExpandFileName(name));
            memo->SetCodePage(ahead->content.codePage);
            return;
        }
        content = ahead->bytes ? MemoContent{DeferredMemoText(*ahead).Whole(), ahead->content.codePage}
                               : std::move(ahead->content);
    }
    if (!content) {
        RawBytes bytes;
        String reason;
        // No character takes more than four bytes, so a larger file cannot
        // fit; it is refused before it is read, let alone decoded.
        const ReadStatus status = ReadWholeFile(name, bytes, &reason, size_t(4 * TMemo::Capacity));
        if (status == ReadStatus::TooLarge)
            throw EMemoCapacityError(ExpandFileName(name), TMemo::Capacity);
        if (status != ReadStatus::Ok)
            throw EFOpenError(ExpandFileName(name), reason);
        // A note read again unchanged, as when its window opens, is compared
        // with what the memo holds without being made anew.
        if (MemoBytesDecodeTo(bytes, memo->Text(), memo->CodePage()))
            return;
        content = DecodeMemoBytes(bytes);
    }
    if (content->text != memo->Text())
        memo->SetText(content->text, ExpandFileName(name));
    memo->SetCodePage(content->codePage);
}

void SaveMemoFile(const TMemoSlot &slot, TMemo *memo)
{
    const String name = fileNameOf(slot);
    TCodePage written = memo->CodePage();
    const RawBytes bytes = EncodeMemoText(memo->Text(), memo->CodePage(), &written);
    String reason;
    switch (WriteWholeFileSafely(name, bytes, &reason)) {
    case WriteStatus::Ok:
        memo->SetCodePage(written);
        return;
    case WriteStatus::CreateFailed:
        throw EFCreateError(ExpandFileName(name), reason);
    case WriteStatus::WriteFailed:
        throw EWriteError(ExpandFileName(name), reason);
    }
}

void ShowMissingFileMessage(const TMemoSlot &slot)
{
    ShowMessage(String::fromUtf8(slot.MissingMessage));
}
