#pragma once
// Whole-file reads and safe whole-file writes for memo files and the settings
// file. Paths are used as given; relative ones resolve against the working
// directory at the moment of the call.
//
// Symbolic links on a path are followed only where another user cannot have
// planted them to aim the program at the user's own files: a link of the
// user's or of root's, and in a sticky folder that everyone may write (such
// as /tmp) only one of the user's or of the folder's owner, as the kernel's
// rule for protected symlinks has it. A path through any other link is
// refused with EACCES, for reading as for writing. The file is then opened
// without following a link, so that a link put in its place after the
// check is not followed either.
#include "System.h"

#include <cstddef>
#include <cstdint>

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// One state of a file, told apart from the others without reading it: the
// file it is (device and inode), its size and the times of its last change.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    long long modifiedNs = 0; // content changed (nanoseconds since 1970)
    long long changedNs = 0;  // content or metadata changed
    long long takenNs = 0;    // when the stamp was taken, by the wall clock
};

// True when both stamps describe the same file in the same state.
[[nodiscard]] bool SameFileState(const FileStamp &a, const FileStamp &b);

// The stamp of the file at `path` as it is now; false when there is none.
[[nodiscard]] bool StampOfFile(const String &path, FileStamp &stamp);

// Reads the whole regular file at `path`. A missing file gives Missing; one
// that cannot be opened or read, or is no regular file (a directory, a FIFO,
// a device), or lies behind a link refused, gives Failed with the system's
// reason. Never blocks on a FIFO.
// A file of more than `limit` bytes gives TooLarge, with its size in `size`
// when given, and is not read (or not further than `limit` when it grows
// while it is read). `bytes` is changed only when the read succeeds.
// `stamp`, when given, receives the file's stamp as it was just before its
// content was read.
[[nodiscard]] ReadStatus ReadWholeFile(const String &path, RawBytes &bytes, String *reason, size_t limit = SIZE_MAX,
                                       long long *size = nullptr, FileStamp *stamp = nullptr);

enum class WriteStatus { Ok, CreateFailed, WriteFailed };

// Replaces the content of the file at `path` with `bytes` safely: the new
// content goes to a new file in the same folder, is flushed to disk, and then
// takes the old file's place in one step; the folder is flushed too. So the
// file holds either its old content or the new, whole. A symbolic link keeps
// its link and the file it points to gets the content. An existing file
// stays what it is: the new file gets its owner, group, mode, ACLs and
// extended attributes before a byte is written. A file the user may not
// write is refused (CreateFailed), as is one that cannot be created; a short
// write (full disk) gives WriteFailed. Nothing is left behind on failure.
//
// Where a new file could not be all that the old one is (the folder takes no
// new file, the file has other names as hard links, or its owner, group or
// attributes are not the user's to give), the file is written in place
// instead: the space for the new content is reserved first, so that a full
// disk fails before any byte of the old content changes; then the content is
// written, cut to its new length and flushed. A crash in the middle of that,
// or a device that fails after the reservation, can leave the file holding
// the new content in part and the old in the rest.
//
// The new file has no name while it is written (O_TMPFILE) and is named
// ".<name>.XXXXXX" beside the file once it is complete and flushed, right
// before it takes the file's place; so a process killed while it saves
// leaves nothing behind, but for that moment. Where the file system cannot
// make unnamed files, it has that name from the start. The next save of the
// same file removes what a killed one left, so there is never more than one
// per file.
// With Flush::No the disk flushes are left out: the file is still replaced
// in one step, whole, but a crash soon after may leave the old content or an
// empty file. For files that are only a help, such as a cache.
// With Access::OwnerOnly the file, new or not, is readable and writable by
// its owner alone (0600), whatever the umask lets others have: for copies of
// the notes kept outside the notes' own folder.
enum class Flush { ToDisk, No };
enum class Access { AsTheFolderGives, OwnerOnly };
[[nodiscard]] WriteStatus WriteWholeFileSafely(const String &path, const RawBytes &bytes, String *reason,
                                               Flush flush = Flush::ToDisk, Access access = Access::AsTheFolderGives);

// True when `path` names an existing file system entry that is not a
// directory; a path through a link refused counts as one (reading it says
// why).
[[nodiscard]] bool IsExistingNonDirectory(const String &path);

// Makes the folder at `path` (absolute) and every missing folder above it,
// each open to its owner alone (0700), as the folders of a user's state and
// its private copies should be; the folder itself, when it is there already
// and the user's own, is closed to others too. False, with the system's
// reason, when a folder cannot be made or `path` names something else.
[[nodiscard]] bool MakePrivateFolder(const String &path, String *reason);

// Writes `bytes` to a file made new at `path`, flushed to disk. Fails, with
// EEXIST as its reason, when anything is at `path` already, so that no file
// is ever replaced: for copies kept beside a note under a name of their own.
[[nodiscard]] WriteStatus WriteNewFile(const String &path, const RawBytes &bytes, String *reason);
