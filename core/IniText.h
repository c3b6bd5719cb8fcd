#pragma once
// The pure text side of the settings file: finding a value in INI bytes and
// producing the bytes with one value set. Works on memory only, so that the
// file access around it stays small and the rules can be tested and fuzzed
// without touching a disk.
#include "System.h"
#include <optional>

namespace IniText {

// The value of `key` in `section`, as GetPrivateProfileString describes it,
// or nothing when the section or key is missing.
std::optional<RawBytes> FindValue(const RawBytes &ini, const RawBytes &section, const RawBytes &key);

// `ini` with `key` in `section` set to `value`. An existing key keeps its
// line, its spelling and everything before the '='; a missing key is added at
// the end of its section; a missing section is added at the end of the file.
// A key added to an existing section ends as the line before it does; other
// new lines use the file's own line ending (CR LF for a file that has none).
// `value` is written as given: it reads back unchanged when it holds no line
// break, has no blanks or matching quotes around it and is at most 2047 bytes.
RawBytes SetValue(const RawBytes &ini, const RawBytes &section, const RawBytes &key, const RawBytes &value);

} // namespace IniText
