#pragma once
// What other programs did to a note's file since the note was last loaded
// from it or saved to it: another editor, a sync tool, a second machine.
// Such a change is never overwritten unseen: where the memo holds no change
// of its own, the file wins; where both changed, the version on disk is kept
// beside the note before the memo is saved.
#include "MemoSlot.h"
#include "NoteFileState.h"

struct FileOnDisk {
    bool exists = false;  // a file is there that can be read
    bool changed = false; // it is, and its bytes differ from what `state` knew
    RawBytes bytes;       // what it holds now, when it changed
};

// The slot's file as it is now, beside `state`. A file with the same stamp is
// taken as unchanged without being read; one with another stamp but the same
// bytes (touched, or rewritten alike) is unchanged too. What is gone, or
// cannot be read as a file, is no file: nothing of anybody's is there to
// lose, and a save writes the note's text as always. A state never taken
// (the note was never loaded) knows of no change.
[[nodiscard]] FileOnDisk MemoFileSince(const TMemoSlot &slot, const NoteFileState &state);

// Keeps `bytes`, byte for byte, beside the slot's file as
// "MemoN.conflict-YYYYMMDD-HHMMSS.txt" (local time; "-2", "-3" … added when
// that name is taken) and returns the name. Throws EFCreateError or
// EWriteError, naming the copy, when it cannot be written.
String KeepConflictCopy(const TMemoSlot &slot, const RawBytes &bytes);

// What tells the user that the note's file had changed elsewhere and where
// that version now is.
String ConflictMessage(const TMemoSlot &slot, const String &copyName);
