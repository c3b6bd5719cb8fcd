#pragma once
// The memo files: existence test, load, save and the missing-file message.
#include "MemoSlot.h"
#include "NoteFileState.h"

class TMemo;

// True when the slot's file exists in the working directory (a directory of
// that name does not count).
[[nodiscard]] bool MemoFileExists(const TMemoSlot &slot);

// Reads the slot's file into `memo`. Line breaks become CR LF; the memo's
// text is replaced only when it differs. Throws EFOpenError when the file
// cannot be read and EMemoCapacityError when it is too large for the memo;
// the memo keeps its text then. Loaded, the memo is no longer modified, and
// `state`, when given, receives the file's state as it was read.
void LoadMemoFile(const TMemoSlot &slot, TMemo *memo, NoteFileState *state = nullptr);

// Writes the memo's whole text to the slot's file, CR LF between lines and
// nothing added at the end; an empty memo gives an empty file. The old file
// is replaced in one step, so a failed save leaves it as it was. Throws
// EFCreateError when the file cannot be created or replaced and EWriteError
// when its content cannot be written whole. Saved, the memo is no longer
// modified, and `state`, when given, receives the file's state as written.
// A note whose load was refused is not written, and nothing changes.
void SaveMemoFile(const TMemoSlot &slot, TMemo *memo, NoteFileState *state = nullptr);

// Has the five files read while the toolkit starts; called before the
// application is initialised.
void ReadMemoFilesWhileStarting();

// Tells the user that the slot's file is missing and waits for the answer.
void ShowMissingFileMessage(const TMemoSlot &slot);
