#include "Utf8.h"

#include "CodecSupport.h"

namespace {

// What a walk over the bytes does with them: make the text and fail at an
// ill-formed sequence, make it holding such bytes, or only count its units.
enum class Walk { Strict, HoldBytes, Measure };

// The length of the well-formed sequence at p[0..n) that starts with a
// non-ASCII byte, or 0 when there is none.
inline size_t sequenceLength(const unsigned char *p, size_t n)
{
    const unsigned char lead = p[0];
    auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    if (lead < 0xC2) // a continuation byte, or the lead of an overlong form
        return 0;
    if (lead < 0xE0)
        return n >= 2 && continuation(p[1]) ? 2 : 0;
    // The second byte's range rules out overlong forms (after 0xE0, 0xF0),
    // surrogates (after 0xED) and code points above U+10FFFF (after 0xF4).
    if (lead < 0xF0) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return n >= 3 && p[1] >= low && p[1] <= high && continuation(p[2]) ? 3 : 0;
    }
    if (lead < 0xF5) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return n >= 4 && p[1] >= low && p[1] <= high && continuation(p[2]) && continuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// The code point of the well-formed sequence of `length` bytes at p.
inline char32_t codePoint(const unsigned char *p, size_t length)
{
    switch (length) {
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
}

// The one walk over UTF-8 bytes s[0..n): the units go to `out` (nothing is
// written when measuring) and their number to `units`. A sequence of four
// bytes gives a surrogate pair, every other one unit, so the text never has
// more units than the bytes.
template <Walk How>
bool walk(const unsigned char *s, size_t n, char16_t *out, size_t &units)
{
    constexpr bool Write = How != Walk::Measure;
    size_t made = 0;
    size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            const size_t run = asciiByteRun<Write>(s + i, n - i, Write ? out + made : nullptr);
            i += run;
            made += run;
            continue;
        }
        // Japanese text is mostly three-byte characters in a row, and most
        // of those (U+1000..U+CFFF and U+E000..U+FFFF: a lead byte 0xE1..0xEF
        // but 0xED, then two bytes 0x80..0xBF) need none of the checks below.
        if (n - i >= 3 && unsigned(s[i] - 0xE1) <= 0x0Eu && s[i] != 0xED
            && ((s[i + 1] ^ 0x80) | (s[i + 2] ^ 0x80)) < 0x40) {
            if constexpr (Write)
                out[made] = char16_t((s[i] & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            ++made;
            i += 3;
            continue;
        }
        const size_t length = sequenceLength(s + i, n - i);
        if (length == 0) {
            if constexpr (How != Walk::HoldBytes) {
                return false;
            } else {
                out[made++] = heldByte(s[i++]);
                continue;
            }
        }
        if constexpr (Write) {
            const char32_t code = codePoint(s + i, length);
            if (code >= 0x10000) {
                out[made++] = QChar::highSurrogate(code);
                out[made++] = QChar::lowSurrogate(code);
            } else {
                out[made++] = char16_t(code);
            }
        } else {
            made += length == 4 ? 2 : 1;
        }
        i += length;
    }
    units = made;
    return true;
}

// The one walk over UTF-16 units u[0..n) that writes them as UTF-8: with
// Write, the bytes go to `out`; without, they are only counted, so that the
// bytes are then written in place once, into a buffer of their exact size.
template <bool Write>
bool encodeWalk(const char16_t *u, size_t n, char *out, size_t &length)
{
    size_t made = 0;
    for (size_t i = 0; i < n;) {
        const char16_t unit = u[i];
        if (unit < 0x80) {
            const size_t run = asciiUnitRun<Write>(u + i, n - i, Write ? out + made : nullptr);
            i += run;
            made += run;
            continue;
        }
        char32_t code = unit;
        size_t bytes = unit < 0x800 ? 2 : 3;
        size_t units = 1;
        if (QChar::isSurrogate(unit)) {
            if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
                code = QChar::surrogateToUcs4(unit, u[i + 1]);
                bytes = 4;
                units = 2;
            } else if (isHeldByte(unit)) {
                bytes = 1;
            } else {
                return false;
            }
        }
        if constexpr (Write) {
            char *p = out + made;
            switch (bytes) {
            case 1:
                p[0] = char(unit - HeldByteBase);
                break;
            case 2:
                p[0] = char(0xC0 | (code >> 6));
                p[1] = char(0x80 | (code & 0x3F));
                break;
            case 3:
                p[0] = char(0xE0 | (code >> 12));
                p[1] = char(0x80 | ((code >> 6) & 0x3F));
                p[2] = char(0x80 | (code & 0x3F));
                break;
            default:
                p[0] = char(0xF0 | (code >> 18));
                p[1] = char(0x80 | ((code >> 12) & 0x3F));
                p[2] = char(0x80 | ((code >> 6) & 0x3F));
                p[3] = char(0x80 | (code & 0x3F));
                break;
            }
        }
        made += bytes;
        i += units;
    }
    length = made;
    return true;
}

} // namespace

bool DecodeUtf8(const RawBytes &bytes, String &text)
{
    return decodeWith(bytes, text, walk<Walk::Strict>);
}

String DecodeUtf8KeepingBytes(const RawBytes &bytes)
{
    String text;
    [[maybe_unused]] const bool decoded = decodeWith(bytes, text, walk<Walk::HoldBytes>);
    return text;
}

bool MeasureUtf8(const RawBytes &bytes, qsizetype &units)
{
    size_t count = 0;
    if (!walk<Walk::Measure>(bytesOf(bytes), bytes.size(), nullptr, count))
        return false;
    units = qsizetype(count);
    return true;
}

bool EncodeUtf8(const String &text, RawBytes &bytes)
{
    return encodeWith(text, bytes, encodeWalk<false>, encodeWalk<true>);
}
