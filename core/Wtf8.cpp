/*
 * Converts between UTF-16 text and bytes, each way in one pass over a buffer sized for the worst
 * case and then cut to what was written. The decoder checks a sequence before it computes the code
 * point, and accepts only the form the encoder would have chosen, so bytes that decode encode back
 * to the same bytes.
 */
#include "Wtf8.h"

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

RawBytes EncodeWtf8(const String &text, bool *loneSurrogates)
{
    const auto *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    RawBytes bytes;
    // Three bytes a unit is the most needed, as a surrogate pair takes four for its two units; the
    // writes below therefore need no bounds check.
    bytes.resize(size_t(n) * 3);
    char *out = bytes.data();
    bool lone = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t unit = u[i];
        if (unit < 0x80) {
            *out++ = char(unit);
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            // The ++i consumes the low half as well: D83D DE00 is U+1F600 and gives F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(char16_t(unit), u[++i]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            // Ordinary units from U+0800 up come here along with lone surrogates; U+DC80 gives ED
            // B2 80.
            lone = lone || QChar::isSurrogate(unit);
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        }
    }
    bytes.resize(size_t(out - bytes.data()));
    if (loneSurrogates)
        *loneSurrogates = lone;
    return bytes;
}

bool DecodeWtf8(const RawBytes &bytes, String &text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    // One unit a byte is enough, since even four bytes give only two units.
    String result(qsizetype(n), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    char16_t *const begin = out;
    bool afterHighSurrogate = false; // the last unit was a lone high surrogate
    for (size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            afterHighSurrogate = false;
            continue;
        }
        // The length of the sequence, and the range its second byte must be
        // in so that it is neither overlong nor beyond U+10FFFF.
        size_t length;
        // Lead 0xED keeps the full range, which lets surrogates through.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test must come first: it keeps this read and those in the loop below inside
        // the bytes.
        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if (!isContinuation(s[i + k]))
                return false;
        }
        // Keeps the lead byte's payload bits: a length of 3 gives the mask 0xFF >> 4, that is
        // 0x0F.
        char32_t code = lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (s[i + k] & 0x3F);
        i += length;
        if (code >= 0x10000) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
            afterHighSurrogate = false;
            continue;
        }
        // A pair written as two sequences would have been written as one.
        if (afterHighSurrogate && QChar::isLowSurrogate(code))
            return false;
        // Remembered for the next sequence, so that ED A0 BD followed by ED B8 80 (D83D, DE00) is
        // refused.
        afterHighSurrogate = QChar::isHighSurrogate(code);
        *out++ = char16_t(code);
    }
    result.truncate(out - begin);
    // Three bytes a unit leave two thirds of the room unused.
    if (result.capacity() > result.size() + result.size() / 2)
        result.squeeze();
    text = std::move(result);
    return true;
}
