#pragma once
// Code page 932: Shift-JIS with the Windows mappings, as old notes written on
// Japanese Windows are. What decodes is written back as the same bytes.
#include "System.h"

// True for the bytes that start a double-byte character: 0x81..0x9F and
// 0xE0..0xFC.
bool IsCp932LeadByte(unsigned char byte);
// Decodes `bytes`; false (and `text` unspecified) at the first byte that
// starts no character.
[[nodiscard]] bool DecodeCp932(const RawBytes &bytes, String &text);
// Decodes what is valid and holds every other byte as U+DC00 + byte.
String DecodeCp932KeepingBytes(const RawBytes &bytes);
// Encodes `text`, held bytes as themselves; false when some character has no
// code in code page 932.
[[nodiscard]] bool EncodeCp932(const String &text, RawBytes &bytes);
