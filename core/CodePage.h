#pragma once
// Conversion between the bytes of a memo file and the text of a memo.
//
// The system's code page is the charset of the user's locale (LC_CTYPE), taken
// as UTF-8 where the locale is plain ASCII. Old notes written on Japanese
// Windows are Shift-JIS (code page 932, with the Windows mappings). A byte
// sequence that is valid in neither is still kept: every byte (0x80 to 0xFF)
// that does not decode is held as the lone surrogate U+DC00 + byte, in the
// range U+DC80 to U+DCFF, and written back as that byte, so no byte of a note
// is ever lost.
//
// Each kind of code page has a unit of its own (Utf8, Cp932, IconvCharset);
// this class picks the one for the charset.
#include "System.h"

class TCodePage {
public:
    enum class Kind { Utf8, ShiftJis, Other };

    // The locale's charset (UTF-8 for ASCII locales).
    static TCodePage System();
    // Code page 932 with the Windows mappings.
    static TCodePage ShiftJis();
    static TCodePage Utf8();

    Kind kind() const { return kind_; }
    // The charset's name, e.g. "UTF-8", "CP932", "ISO-8859-1".
    const RawBytes &Name() const { return name_; }
    bool operator==(const TCodePage &other) const { return name_ == other.name_; }
    bool operator!=(const TCodePage &other) const { return !(*this == other); }

    // True when `byte` starts a double-byte character in this code page, so
    // that the byte after it belongs to the same character.
    bool IsLeadByte(unsigned char byte) const;

    // Decodes `bytes`; false (and `text` unspecified) when any byte sequence
    // is not valid in this code page.
    [[nodiscard]] bool Decode(const RawBytes &bytes, String &text) const;
    // Decodes what is valid and holds every other byte as U+DC00 + byte.
    String DecodeKeepingBytes(const RawBytes &bytes) const;
    // Encodes `text`, writing held bytes (U+DC80..U+DCFF) back as themselves.
    // False when some character has no encoding in this code page.
    [[nodiscard]] bool Encode(const String &text, RawBytes &bytes) const;

private:
    TCodePage(Kind kind, RawBytes name) : kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    RawBytes name_;
};
