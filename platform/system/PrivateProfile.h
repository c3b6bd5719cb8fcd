#pragma once
// Reading and writing single values of an INI-format settings file, byte for
// byte, in the manner of the private-profile functions of the original
// platform. Only TIniFile uses these.
#include "System.h"

// Returns the value of `key` in `section` of the file at `path`, at most
// 2047 bytes, with surrounding blanks and one pair of matching quotes
// removed. Section and key names match without regard to ASCII case; the
// first matching section and the first matching key in it win. A missing
// file, section or key gives `defaultValue`. Never fails.
RawBytes GetPrivateProfileString(const RawBytes &section, const RawBytes &key,
                                 const RawBytes &defaultValue, const String &path);

// Sets `key` in `section` to `value`, creating the file, the section or the
// key when missing and replacing the value in place otherwise; every other
// byte of the file stays as it was. The file is replaced in one step, so it
// is on disk either as it was or as it now is, whole. Returns false, with the
// system's reason in `reason`, when the write is refused.
bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key,
                               const RawBytes &value, const String &path, String *reason);

// Flushes pending writes of the file at `path`. Writes are made at once, so
// there is never anything pending; kept so that the accessor's release
// issues it as the original platform does.
bool FlushPrivateProfile(const String &path);
