#pragma once
// What a note's file was when the note was last loaded from it or saved to
// it: enough to tell later, without the note's text, whether the file has
// changed since. The recovery journal records it with each entry.
#include "FileAccess.h"

#include <cstdint>

struct NoteFileState {
    bool known = false;    // false until the file was loaded, saved or found missing
    bool exists = false;   // the file was there
    FileStamp stamp;       // its identity, size and change times, while it exists
    uint64_t checksum = 0; // Checksum64 of its bytes, while it exists
};

// The state of a file found missing.
inline NoteFileState MissingFileState()
{
    NoteFileState state;
    state.known = true;
    return state;
}

// True when both states are known and say the file held the same bytes: both
// missing, or both there with the same size and checksum, whatever file it
// was and whenever it was written.
[[nodiscard]] inline bool SameFileContent(const NoteFileState &a, const NoteFileState &b)
{
    if (!a.known || !b.known || a.exists != b.exists)
        return false;
    return !a.exists || (a.stamp.size == b.stamp.size && a.checksum == b.checksum);
}
