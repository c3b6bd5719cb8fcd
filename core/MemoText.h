#pragma once
// The bytes of a memo file and the text of a memo, in both directions.
#include "CodePage.h"
#include "System.h"

#include <cstddef>
#include <memory>

// A note holds at most this many characters (UTF-16 units), line breaks
// included.
constexpr long long MemoCapacity = 64ll * 1024 * 1024;
// No character takes more than four bytes, so a larger file cannot fit in a
// note; it is refused before it is read.
constexpr size_t MemoFileByteLimit = size_t(4 * MemoCapacity);

struct MemoContent {
    String text;        // line breaks as CR LF
    TCodePage codePage; // what the bytes were read as, to write them back alike
};

// Reads the bytes of a memo file: line breaks become CR LF, and the text is
// decoded in the system's code page when it is valid there, else as
// Shift-JIS when valid there (notes from Japanese Windows), else in the
// system's code page with every undecodable byte held as itself.
MemoContent DecodeMemoBytes(const RawBytes &bytes);
// The same with the system's code page given, for threads other than the
// main one, which must not ask the locale while the main thread may set it.
MemoContent DecodeMemoBytes(const RawBytes &bytes, const TCodePage &system);

// The bytes of a memo file read ahead of their use: bytes that are valid
// UTF-8 in a UTF-8 system are only checked and measured, and their text is
// made when it is first needed (the start of a large note is needed long
// before the rest); others are decoded at once as DecodeMemoBytes does.
struct MemoReading {
    MemoContent content;                   // its text is empty while `bytes` is set
    std::shared_ptr<const RawBytes> bytes; // valid UTF-8 not decoded yet
    qsizetype length = 0;                  // the length of their text, while `bytes` is set
};
MemoReading ReadMemoBytes(RawBytes bytes, const TCodePage &system);

// The text of valid UTF-8 memo bytes (see ReadMemoBytes), as DecodeMemoBytes
// gives it, and at least the first `count` characters of it, or all of it
// when shorter, made from the first bytes only.
String DecodeValidUtf8Memo(const RawBytes &bytes);
String ValidUtf8MemoStart(const RawBytes &bytes, qsizetype count);

// True when DecodeMemoBytes(bytes) gives exactly `text` in `codePage`; found
// without making the text, so that a note read again unchanged costs little.
// May answer false for some bytes that do (those read with bytes held).
bool MemoBytesDecodeTo(const RawBytes &bytes, const String &text, const TCodePage &codePage);

// The bytes to store for `text`: encoded in `codePage` when every character
// has an encoding there, else in UTF-8, so that no typed character is lost.
// `used`, when given, receives the code page written.
RawBytes EncodeMemoText(const String &text, const TCodePage &codePage, TCodePage *used = nullptr);
