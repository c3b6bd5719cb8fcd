#pragma once
// The recovery journal's files. While a memo holds text that its note's file
// does not, that text is kept in an entry of its own, a file in the
// journal's folder ($XDG_STATE_HOME/memobar, ~/.local/state/memobar without
// it; the folder open to its owner alone, each entry too), named after the
// notes folder and the note, so that a run that ends without saving (killed,
// crashed, its display gone) leaves the text for the next start.
//
// An entry is a few header lines, ASCII, each a name and a value:
//
//   memobar recovery entry 1
//   folder /home/me/notes          the notes folder, percent-encoded
//   note 1 Memo1.txt               the slot and its file
//   file present                   "missing" when there was none; then
//   device 2049                    the file as last loaded or saved:
//   inode 1234567                    which file it was,
//   size 120                         its size,
//   modified 1718000000123456789     its change times in nanoseconds,
//   changed 1718000000123456789
//   checksum 0123456789abcdef        and the XXH64 of its bytes
//   written 1718000000987654321    when the entry was written
//   text 133                       the length of the text in bytes
//
// then an empty line and the memo's text, CR LF between lines, in UTF-8
// with any lone surrogate written as itself (see Wtf8.h): a text editor
// opens it.
//
// Entries that the user chose not to restore go to discarded/ in the
// journal's folder, and are removed a week after.
#include "MemoSlot.h"
#include "NoteFileState.h"

struct JournalEntry {
    String folder;      // the notes folder, absolute
    int slot = 0;       // 1 to 5
    NoteFileState base; // the note's file as last loaded or saved
    long long writtenNs = 0;
    String text;
};

// The journal's folder; empty when neither $XDG_STATE_HOME nor $HOME names
// an absolute folder.
String JournalFolder();

// The notes folder, as entries name it: the working directory.
String NotesFolder();

// The file of the entry for `slot` of the notes in `folder`: the checksum of
// the folder's path in hex, a '-' and the note's file name, in the
// journal's folder. Empty when there is no journal folder.
String EntryPath(const String &folder, int slot);

// The bytes of an entry's file; `text` is the entry's text as EncodeWtf8
// gives it, made once by whoever needs it for more.
RawBytes EntryBytes(const JournalEntry &entry, const RawBytes &text);
// The entry that bytes hold: false (and `entry` unspecified) for anything
// that EntryBytes would not give.
[[nodiscard]] bool ParseEntry(const RawBytes &bytes, JournalEntry &entry);

// Writes an entry's bytes as a safe replacement of its file (a new file,
// flushed, put in the old one's place), the journal's folder made when
// missing. False, with the reason, when it cannot; the old entry, if any,
// is then left as it was.
[[nodiscard]] bool WriteEntry(const String &path, const RawBytes &bytes, String *reason);

// Removes an entry; true when it is gone, also when there was none.
[[nodiscard]] bool RemoveEntry(const String &path, String *reason);

enum class EntryStatus { Missing, Ok, Damaged };
// Reads the entry of `slot` of `folder`. Damaged: a file that cannot be
// read, or is not an entry of that note.
[[nodiscard]] EntryStatus ReadEntry(const String &folder, int slot, JournalEntry &entry);

// Moves an entry to discarded/, under a name that starts with the time of
// the move, which also starts its week there.
[[nodiscard]] bool DiscardEntry(const String &path, String *reason);

// Removes what has been in discarded/ for more than a week.
void RemoveOldDiscardedEntries();

// Writes one line about the journal to standard error, `programName` first,
// as the program reports what nobody is there to see in a box: the journal
// is a help, and a problem with it must not stop the user.
void ReportJournalProblem(const String &programName, const String &message);
