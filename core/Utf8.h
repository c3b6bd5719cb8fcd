#pragma once
// UTF-8, strictly: overlong forms, surrogates, code points above U+10FFFF and
// cut-off sequences are ill-formed.
#include "System.h"

// Decodes `bytes`; false (and `text` unspecified) at the first ill-formed
// sequence.
[[nodiscard]] bool DecodeUtf8(const RawBytes &bytes, String &text);
// Decodes what is well-formed and holds every other byte as U+DC00 + byte.
String DecodeUtf8KeepingBytes(const RawBytes &bytes);
// True when DecodeUtf8 would decode `bytes`; `units` then receives the length
// of the text it would give, found without making it.
[[nodiscard]] bool MeasureUtf8(const RawBytes &bytes, qsizetype &units);
// Encodes `text`, held bytes as themselves; false when it has a lone
// surrogate that holds no byte, which UTF-8 cannot write.
[[nodiscard]] bool EncodeUtf8(const String &text, RawBytes &bytes);
