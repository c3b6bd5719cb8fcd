#pragma once
// Reading and writing values of an INI-format settings file, byte for byte,
// in the manner of the private-profile functions of the original platform.
// Only TIniFile uses these.
#include "FileAccess.h"
#include "System.h"

#include <cstddef>
#include <vector>

// The files that the values of the settings file at `path` are read from
// and written to. Both are `path`, unless the user may write neither the
// folder that holds it nor a settings file there, as for a program
// installed for all users: the writes then go to the user's own copy of the
// same name in $XDG_CONFIG_HOME/memobar/ (~/.config/memobar/ without it),
// and the reads take that copy once it exists, `path` until then.
// A settings file larger than this is no settings file of this program's
// (its few lines take some hundred bytes): it is neither read nor written,
// so that a start or a window's close never waits on reading it.
constexpr size_t SettingsFileByteLimit = 16 * 1024 * 1024;

struct ProfileFiles {
    String read;
    String write;
    // `write` is the user's own copy, in a folder made when it is written.
    bool ownCopy = false;
};
ProfileFiles ProfileFilesOf(const String &path);

// Reads the settings file at `path` whole, as ReadWholeFile does; one of
// more than SettingsFileByteLimit bytes gives TooLarge unread, with the
// system's reason for it (EFBIG) in `reason`.
[[nodiscard]] ReadStatus ReadProfileFile(const String &path, RawBytes &ini, String *reason);

// Returns the value of `key` in `section` of the file at `path`, at most
// 2047 bytes, with surrounding blanks and one pair of matching quotes
// removed. Section and key names match without regard to ASCII case; the
// first matching section and the first matching key in it win. A missing
// file, section or key, or a file that cannot be read, gives
// `defaultValue`. Never fails.
RawBytes GetPrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &defaultValue,
                                 const String &path);

// One value to set in a settings file.
struct ProfileWrite {
    RawBytes section;
    RawBytes key;
    RawBytes value;
};

// Sets each `key` in its `section` to its `value`, in order, creating the
// file, the section or the key when missing and replacing the value in place
// otherwise; every other byte of the file stays as it was. The lines come
// from `files.read` and go to `files.write`, so the user's own copy starts
// as the file it stands in for. The file is replaced once, in one step, so
// it is on disk either as it was or with every value set, whole. Returns
// false, with the system's reason in `reason`, when the write is refused;
// the file is then as it was.
[[nodiscard]] bool WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes, const ProfileFiles &files,
                                              String *reason);

// The same for one value, read from and written to `path`.
[[nodiscard]] bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &value,
                                             const String &path, String *reason);
