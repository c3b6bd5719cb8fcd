#pragma once
// Reading and writing values of an INI-format settings file, byte for byte,
// in the manner of the private-profile functions of the original platform.
// Only TIniFile uses these.
#include "System.h"

#include <vector>

// Returns the value of `key` in `section` of the file at `path`, at most
// 2047 bytes, with surrounding blanks and one pair of matching quotes
// removed. Section and key names match without regard to ASCII case; the
// first matching section and the first matching key in it win. A missing
// file, section or key gives `defaultValue`. Never fails.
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
// otherwise; every other byte of the file stays as it was. The file is
// replaced once, in one step, so it is on disk either as it was or with
// every value set, whole. Returns false, with the system's reason in
// `reason`, when the write is refused; the file is then as it was.
[[nodiscard]] bool WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes, const String &path,
                                              String *reason);

// The same for one value.
[[nodiscard]] bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &value,
                                             const String &path, String *reason);
