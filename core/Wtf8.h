#pragma once
// Text to bytes and back with every UTF-16 unit kept: UTF-8 that also
// writes a lone surrogate, as a three-byte sequence of its own (the
// "WTF-8" of web browsers). A note can hold lone surrogates (the bytes that
// decode in no code page are held as U+DC80..U+DCFF, and a stray one can be
// pasted), which plain UTF-8 cannot write; text without them gives plain
// UTF-8, so that a text editor reads it.
#include "System.h"

// The bytes of `text`. `loneSurrogates`, when given, tells whether the text
// held any, that is, whether the bytes differ from plain UTF-8.
RawBytes EncodeWtf8(const String &text, bool *loneSurrogates = nullptr);

// The text of bytes that EncodeWtf8 can give; false (and `text` unchanged)
// for any other bytes: ill-formed or overlong UTF-8, or a surrogate pair
// written as two three-byte sequences instead of one four-byte sequence.
[[nodiscard]] bool DecodeWtf8(const RawBytes &bytes, String &text);
