#include "CodePage.h"

#include "Cp932.h"
#include "IconvCharset.h"
#include "Utf8.h"

#include <clocale>
#include <langinfo.h>
#include <mutex>

namespace {

// The charset name reduced for comparison: upper case, without '-', '_', '.'.
RawBytes comparableName(const char *name)
{
    RawBytes result;
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '-' || *p == '_' || *p == '.')
            continue;
        result += (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
    }
    return result;
}

} // namespace

TCodePage TCodePage::System()
{
    // A program's locale is "C" until it takes the user's; taking it here too
    // keeps the answer right however early this is asked.
    static std::once_flag localeTaken;
    std::call_once(localeTaken, [] { setlocale(LC_CTYPE, ""); });

    const char *codeset = nl_langinfo(CODESET);
    const RawBytes name = comparableName(codeset);
    // An ASCII locale (C, POSIX) has no charset for other characters; UTF-8
    // reads its ASCII alike and holds everything else.
    if (name == "UTF8" || name == "ANSIX341968" || name == "ASCII" || name == "USASCII")
        return Utf8();
    // A Shift-JIS locale reads memo files as Windows wrote them, so its 0x5C
    // is a backslash and NEC's characters decode.
    if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J" || name == "MSKANJI"
        || name == "CSSHIFTJIS" || name == "MS932")
        return ShiftJis();
    return TCodePage(Kind::Other, codeset);
}

TCodePage TCodePage::ShiftJis()
{
    return TCodePage(Kind::ShiftJis, "CP932");
}

TCodePage TCodePage::Utf8()
{
    return TCodePage(Kind::Utf8, "UTF-8");
}

bool TCodePage::IsLeadByte(unsigned char byte) const
{
    switch (kind_) {
    case Kind::Utf8:
        return false;
    case Kind::ShiftJis:
        return IsCp932LeadByte(byte);
    case Kind::Other:
        // No ASCII byte starts a longer sequence in a locale's charset.
        return byte >= 0x80 && IsIconvLeadByte(name_, byte);
    }
    return false;
}

bool TCodePage::Decode(const RawBytes &bytes, String &text) const
{
    switch (kind_) {
    case Kind::Utf8:
        return DecodeUtf8(bytes, text);
    case Kind::ShiftJis:
        return DecodeCp932(bytes, text);
    case Kind::Other:
        return DecodeIconv(name_, bytes, text);
    }
    return false;
}

String TCodePage::DecodeKeepingBytes(const RawBytes &bytes) const
{
    switch (kind_) {
    case Kind::Utf8:
        return DecodeUtf8KeepingBytes(bytes);
    case Kind::ShiftJis:
        return DecodeCp932KeepingBytes(bytes);
    case Kind::Other:
        return DecodeIconvKeepingBytes(name_, bytes);
    }
    return String();
}

bool TCodePage::Encode(const String &text, RawBytes &bytes) const
{
    switch (kind_) {
    case Kind::Utf8:
        return EncodeUtf8(text, bytes);
    case Kind::ShiftJis:
        return EncodeCp932(text, bytes);
    case Kind::Other:
        return EncodeIconv(name_, text, bytes);
    }
    return false;
}
