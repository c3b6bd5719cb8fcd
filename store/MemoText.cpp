#include "MemoText.h"

#include "LineBreaks.h"

namespace {

// `text` with every lone surrogate that holds no byte (U+DC80..U+DCFF hold
// one) replaced by U+FFFD. Such a surrogate can only have been typed or
// pasted, and UTF-8 has no way to write it.
String withoutStraySurrogates(const String &text)
{
    String result = text;
    QChar *units = result.data();
    const qsizetype n = result.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = units[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && units[i + 1].isLowSurrogate()) {
            ++i;
        } else if (QChar::isSurrogate(unit) && !(unit >= 0xDC80 && unit <= 0xDCFF)) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

} // namespace

MemoContent DecodeMemoBytes(const RawBytes &bytes)
{
    const TCodePage system = TCodePage::System();
    // Line breaks are found in the bytes, before decoding, under the lead-byte
    // rule of the code page that the bytes are then read in.
    const RawBytes adjusted = AdjustLineBreaks(bytes, system);
    String text;
    if (system.Decode(adjusted, text))
        return {std::move(text), system};
    if (system.kind() != TCodePage::Kind::ShiftJis) {
        const TCodePage shiftJis = TCodePage::ShiftJis();
        // UTF-8 has no lead bytes. Its adjustment differs from Shift-JIS's
        // only where a lead byte comes before CR or LF, and then both leave
        // that lead byte before a CR or LF, which is not Shift-JIS; so where
        // either decodes, both gave the same bytes, and the pass already made
        // will do.
        const bool sameAdjustment = system.kind() == TCodePage::Kind::Utf8;
        if (shiftJis.Decode(sameAdjustment ? adjusted : AdjustLineBreaks(bytes, shiftJis), text))
            return {std::move(text), shiftJis};
    }
    return {system.DecodeKeepingBytes(adjusted), system};
}

RawBytes EncodeMemoText(const String &text, const TCodePage &codePage, TCodePage *used)
{
    RawBytes bytes;
    if (codePage.Encode(text, bytes)) {
        if (used)
            *used = codePage;
        return bytes;
    }
    const TCodePage utf8 = TCodePage::Utf8();
    if (!utf8.Encode(text, bytes))
        utf8.Encode(withoutStraySurrogates(text), bytes);
    if (used)
        *used = utf8;
    return bytes;
}
