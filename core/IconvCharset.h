#pragma once
// The locale's charset when it is neither UTF-8 nor Shift-JIS, converted by
// the C library's iconv. `charset` is its name as the locale gives it.
#include "System.h"

// True when `byte` starts a longer sequence in `charset`, as iconv reports
// it; found once per charset.
bool IsIconvLeadByte(const RawBytes &charset, unsigned char byte);
// Decodes `bytes`; false (and `text` unspecified) at the first invalid or
// cut-off sequence, or when iconv does not know the charset.
[[nodiscard]] bool DecodeIconv(const RawBytes &charset, const RawBytes &bytes, String &text);
// Decodes what is valid and holds every other byte as U+DC00 + byte; all of
// them when iconv does not know the charset.
String DecodeIconvKeepingBytes(const RawBytes &charset, const RawBytes &bytes);
// Encodes `text`, held bytes as themselves; false when some character has no
// encoding in the charset that decodes back to it.
[[nodiscard]] bool EncodeIconv(const RawBytes &charset, const String &text, RawBytes &bytes);
