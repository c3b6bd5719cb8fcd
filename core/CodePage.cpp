#include "CodePage.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#include "Cp932Table.inc"

// A byte that does not decode is held as the lone low surrogate U+DC00 + byte,
// the "surrogateescape" scheme of Python. Only bytes 0x80..0xFF are ever held
// (U+DC80..U+DCFF): an ASCII byte that a charset will not decode is kept as its
// ASCII character, which every charset a locale can have writes back alike.
constexpr char16_t HeldByteBase = 0xDC00;

inline char16_t heldByte(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : char16_t(HeldByteBase + byte);
}

inline bool isHeldByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

inline bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

inline const unsigned char *bytesOf(const RawBytes &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

// A string of `size` units to decode into: no decoder here makes more UTF-16
// units than it reads bytes.
String decodeBuffer(size_t size)
{
    return String(qsizetype(size), Qt::Uninitialized);
}

void finishDecodeBuffer(String &buffer, const char16_t *end)
{
    buffer.truncate(qsizetype(end - reinterpret_cast<const char16_t *>(buffer.constData())));
    buffer.squeeze();
}

char16_t *unitsOf(String &text)
{
    return reinterpret_cast<char16_t *>(text.data());
}

// Widens the run of ASCII bytes at the start of src[0..n) into `out` and
// returns its length. Sixteen bytes are widened at a time; the units written
// past the run are garbage that the caller overwrites, and they stay inside
// the buffer because the output never runs ahead of the input.
inline size_t widenAscii(const unsigned char *src, size_t n, char16_t *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
        const int high = _mm_movemask_epi8(chunk);
        if (high != 0)
            return i + size_t(__builtin_ctz(unsigned(high)));
    }
#endif
    for (; i < n && src[i] < 0x80; ++i)
        out[i] = src[i];
    return i;
}

// The length of the run of ASCII units at the start of src[0..n).
inline size_t asciiUnits(const char16_t *src, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, nonAscii), zero));
        if (ascii != 0xFFFF)
            return i + size_t(__builtin_ctz(unsigned(~ascii & 0xFFFF))) / 2;
    }
#endif
    while (i < n && src[i] < 0x80)
        ++i;
    return i;
}

// Narrows `n` ASCII units into `out`.
inline void narrowAscii(const char16_t *src, size_t n, char *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i)
        out[i] = char(src[i]);
}

// ---------------------------------------------------------------------------
// UTF-8

// The length of the well-formed UTF-8 sequence at p[0..n) that starts with a
// non-ASCII byte, or 0 when there is none: overlong forms, surrogates and
// code points above U+10FFFF are not well-formed.
inline size_t utf8SequenceLength(const unsigned char *p, size_t n)
{
    const unsigned char lead = p[0];
    auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return n >= 2 && continuation(p[1]) ? 2 : 0;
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
inline char32_t utf8CodePoint(const unsigned char *p, size_t length)
{
    switch (length) {
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
               | (p[3] & 0x3F);
    }
}

// Writes `code` as one UTF-16 unit or a surrogate pair; returns the end.
inline char16_t *writeUtf16(char16_t *out, char32_t code)
{
    if (code >= 0x10000) {
        *out++ = char16_t(0xD7C0 + (code >> 10));
        *out++ = char16_t(0xDC00 | (code & 0x3FF));
    } else {
        *out++ = char16_t(code);
    }
    return out;
}

// With KeepBytes, every byte outside a well-formed sequence is held;
// otherwise the first such byte makes the decoding fail.
template <bool KeepBytes>
bool decodeUtf8(const RawBytes &bytes, String &text)
{
    const unsigned char *s = bytesOf(bytes);
    const size_t n = bytes.size();
    String buffer = decodeBuffer(n);
    char16_t *out = unitsOf(buffer);
    size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            const size_t run = widenAscii(s + i, n - i, out);
            i += run;
            out += run;
            continue;
        }
        const size_t length = utf8SequenceLength(s + i, n - i);
        if (length == 0) {
            if (!KeepBytes)
                return false;
            *out++ = heldByte(s[i++]);
            continue;
        }
        out = writeUtf16(out, utf8CodePoint(s + i, length));
        i += length;
    }
    finishDecodeBuffer(buffer, out);
    text = std::move(buffer);
    return true;
}

// The number of CR and LF bytes in s[0..n).
size_t countLineBreakBytes(const unsigned char *s, size_t n)
{
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Each lane counts its matches in a byte (a match compares as -1), and
    // the lanes are summed before any byte can overflow.
    while (i + 16 <= n) {
        __m128i lanes = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i)
        count += s[i] == '\r' || s[i] == '\n';
    return count;
}

// Widens the run of ASCII bytes other than CR and LF at the start of
// src[0..n) into `out` and returns its length; as widenAscii, it may write
// garbage past the run, which the caller overwrites.
inline size_t widenAsciiUpToLineBreak(const unsigned char *src, size_t n, char16_t *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
        const int stop = _mm_movemask_epi8(chunk)
                         | _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (stop != 0)
            return i + size_t(__builtin_ctz(unsigned(stop)));
    }
#endif
    for (; i < n && src[i] < 0x80 && src[i] != '\r' && src[i] != '\n'; ++i)
        out[i] = src[i];
    return i;
}

// The length of the run of ASCII bytes other than CR and LF at the start of
// src[0..n).
inline size_t asciiRunUpToLineBreak(const unsigned char *src, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const int stop = _mm_movemask_epi8(chunk)
                         | _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (stop != 0)
            return i + size_t(__builtin_ctz(unsigned(stop)));
    }
#endif
    while (i < n && src[i] < 0x80 && src[i] != '\r' && src[i] != '\n')
        ++i;
    return i;
}

// True for a three-byte sequence at p[0..n) of U+1000..U+CFFF or
// U+E000..U+FFFF, the characters of Japanese text: all well-formed, and
// decoded the short way.
inline bool isPlainThreeByteSequence(const unsigned char *p, size_t n)
{
    // The lead byte 0xE1..0xEF but 0xED, then two bytes 0x80..0xBF.
    return n >= 3 && unsigned(p[0] - 0xE1) <= 0x0Eu && p[0] != 0xED && ((p[1] ^ 0x80) | (p[2] ^ 0x80)) < 0x40;
}

// How the unit at u[i] (of n) is written in UTF-8: its byte count and how
// many units it takes; 0 bytes for a lone surrogate that holds no byte.
struct Utf8Step {
    size_t bytes;
    size_t units;
};

inline Utf8Step utf8Step(const char16_t *u, size_t i, size_t n)
{
    const char16_t unit = u[i];
    if (unit < 0x800)
        return {unit < 0x80 ? 1u : 2u, 1};
    if (!isSurrogate(unit))
        return {3, 1};
    if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(u[i + 1]))
        return {4, 2};
    if (isHeldByte(unit))
        return {1, 1};
    return {0, 1};
}

// Adds to `length` the UTF-8 length of the units at the start of u[0..n)
// that are no surrogates, and returns how many units that was: one byte
// below U+0080, two below U+0800, three above. Eight units at a time where
// the processor allows.
inline size_t utf8LengthOfPlainUnits(const char16_t *u, size_t n, size_t &length)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Unsigned comparisons, made signed by flipping the top bit.
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i below80 = _mm_set1_epi16(short(0x7F ^ 0x8000));
    const __m128i below800 = _mm_set1_epi16(short(0x7FF ^ 0x8000));
    const __m128i surrogateBits = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, surrogateBits), surrogate)) != 0)
            return i;
        const __m128i flipped = _mm_xor_si128(chunk, flip);
        const unsigned twoOrMore = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi16(flipped, below80)));
        const unsigned three = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi16(flipped, below800)));
        // Each unit has two bits in a mask.
        length += 8 + size_t(__builtin_popcount(twoOrMore) + __builtin_popcount(three)) / 2;
    }
#endif
    for (; i < n && !isSurrogate(u[i]); ++i)
        length += u[i] < 0x80 ? 1 : u[i] < 0x800 ? 2 : 3;
    return i;
}

bool encodeUtf8(const String &text, RawBytes &bytes)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const size_t n = size_t(text.size());

    // The exact length first, so that the bytes are written in place once.
    size_t length = 0;
    for (size_t i = 0; i < n;) {
        const size_t counted = utf8LengthOfPlainUnits(u + i, n - i, length);
        i += counted;
        if (i == n)
            break;
        const Utf8Step step = utf8Step(u, i, n);
        if (step.bytes == 0)
            return false;
        length += step.bytes;
        i += step.units;
    }

    bytes.resize(length);
    char *out = bytes.data();
    for (size_t i = 0; i < n;) {
        const char16_t unit = u[i];
        if (unit < 0x80) {
            const size_t run = asciiUnits(u + i, n - i);
            narrowAscii(u + i, run, out);
            out += run;
            i += run;
            continue;
        }
        const Utf8Step step = utf8Step(u, i, n);
        switch (step.bytes) {
        case 1: // a held byte
            *out++ = char(unit - HeldByteBase);
            break;
        case 2:
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
            break;
        case 3:
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
            break;
        default: {
            const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
            break;
        }
        }
        i += step.units;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Code page 932

inline bool isCp932Lead(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline bool isCp932Trail(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Code page 932 as Windows writes it, built from the generated rows at first
// use. Each character has one code: of the pairs that Windows decodes into a
// character with two codes (NEC's 0xED40 and IBM's 0xFA5C are both U+7E8A),
// only the one Windows writes is here, so that what decodes is written back
// as the same bytes. The others are held like invalid bytes; Windows never
// writes them.
struct Cp932Decoding {
    // Non-ASCII single bytes, the half-width katakana; 0 where invalid.
    // Windows also maps 0x80, 0xA0 and 0xFD..0xFF onto U+0080 and
    // U+F8F0..U+F8F3, but Shift-JIS text never holds them (ICU and iconv
    // refuse them), while files of other kinds often do (0xFF 0xFE starts
    // UTF-16), so here they are invalid, and held like any invalid byte.
    std::array<char16_t, 256> single{};
    // Lead byte -> index into `pairs`, -1 for bytes that lead nothing.
    std::array<signed char, 256> leadIndex{};
    // The character of each lead and trail byte, 0 where there is none.
    std::array<std::array<char16_t, 256>, 60> pairs{};

    Cp932Decoding();
    char16_t pair(unsigned char lead, unsigned char trail) const
    {
        return pairs[size_t(leadIndex[lead])][trail];
    }
};

Cp932Decoding::Cp932Decoding()
{
    for (int byte = 0xA1; byte <= 0xDF; ++byte)
        single[size_t(byte)] = char16_t(0xFF61 + (byte - 0xA1));
    leadIndex.fill(-1);
    signed char index = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (isCp932Lead(uint8_t(lead)))
            leadIndex[size_t(lead)] = index++;
    }
    for (const Cp932Row &row : cp932Rows) {
        const char16_t *chars = row.chars;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const char16_t unit = *chars++;
            if (unit != 0xFFFF)
                pairs[size_t(leadIndex[row.lead])][size_t(trail)] = unit;
        }
    }
    // The user-defined area, which Windows maps in order onto the private use
    // area.
    char16_t privateUse = 0xE000;
    for (int lead = 0xF0; lead <= 0xF9; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail != 0x7F)
                pairs[size_t(leadIndex[size_t(lead)])][size_t(trail)] = privateUse++;
        }
    }
}

const Cp932Decoding &cp932Decoding()
{
    static const Cp932Decoding decoding;
    return decoding;
}

// The way back, built at first use (loading a note needs none of it): for
// each UTF-16 unit its bytes, one byte below 0x100, else lead << 8 | trail;
// 0 where it has none.
struct Cp932Encoding {
    std::vector<uint16_t> codes;
    Cp932Encoding();
};

Cp932Encoding::Cp932Encoding() : codes(0x10000, 0)
{
    const Cp932Decoding &decoding = cp932Decoding();
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (decoding.single[size_t(byte)] != 0)
            codes[decoding.single[size_t(byte)]] = uint16_t(byte);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932Lead(uint8_t(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t unit = decoding.pair(uint8_t(lead), uint8_t(trail));
            if (unit != 0)
                codes[unit] = uint16_t(lead << 8 | trail);
        }
    }
}

const Cp932Encoding &cp932Encoding()
{
    static const Cp932Encoding encoding;
    return encoding;
}

// With KeepBytes, every byte that starts no character is held; otherwise the
// first such byte makes the decoding fail.
template <bool KeepBytes>
bool decodeCp932(const RawBytes &bytes, String &text)
{
    const Cp932Decoding &table = cp932Decoding();
    const unsigned char *s = bytesOf(bytes);
    const size_t n = bytes.size();
    String buffer = decodeBuffer(n);
    char16_t *out = unitsOf(buffer);
    size_t i = 0;
    while (i < n) {
        const unsigned char byte = s[i];
        if (byte < 0x80) {
            const size_t run = widenAscii(s + i, n - i, out);
            i += run;
            out += run;
            continue;
        }
        if (isCp932Lead(byte)) {
            if (i + 1 < n) {
                const unsigned char trail = s[i + 1];
                const char16_t unit = table.pair(byte, trail);
                if (unit != 0) {
                    *out++ = unit;
                    i += 2;
                    continue;
                }
                if (!KeepBytes)
                    return false;
                // A trail byte in range belongs to this pair, which is held
                // whole so that the bytes after it stay in step.
                if (isCp932Trail(trail)) {
                    *out++ = heldByte(byte);
                    *out++ = heldByte(trail);
                    i += 2;
                    continue;
                }
            } else if (!KeepBytes) {
                return false;
            }
            *out++ = heldByte(byte);
            ++i;
            continue;
        }
        const char16_t unit = table.single[byte];
        if (unit == 0) {
            if (!KeepBytes)
                return false;
            *out++ = heldByte(byte);
        } else {
            *out++ = unit;
        }
        ++i;
    }
    finishDecodeBuffer(buffer, out);
    text = std::move(buffer);
    return true;
}

bool encodeCp932(const String &text, RawBytes &bytes)
{
    const Cp932Encoding &table = cp932Encoding();
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const size_t n = size_t(text.size());

    // The code of a non-ASCII unit: a held byte, a code from the table, or 0.
    auto codeOf = [&table](char16_t unit) -> uint16_t {
        return isHeldByte(unit) ? uint16_t(unit - HeldByteBase) : table.codes[unit];
    };

    size_t length = 0;
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            const size_t run = asciiUnits(u + i, n - i);
            length += run;
            i += run;
            continue;
        }
        const uint16_t code = codeOf(u[i]);
        if (code == 0)
            return false;
        length += code > 0xFF ? 2 : 1;
        ++i;
    }

    bytes.resize(length);
    char *out = bytes.data();
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            const size_t run = asciiUnits(u + i, n - i);
            narrowAscii(u + i, run, out);
            out += run;
            i += run;
            continue;
        }
        const uint16_t code = codeOf(u[i]);
        if (code > 0xFF)
            *out++ = char(code >> 8);
        *out++ = char(code & 0xFF);
        ++i;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Other charsets, through iconv

const char *utf16Name()
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
}

class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (isValid())
            iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool isValid() const { return cd_ != iconv_t(-1); }
    // Back to the initial state, as at the start of a text.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    size_t convert(const char **in, size_t *inLeft, char **out, size_t *outLeft)
    {
        return iconv(cd_, const_cast<char **>(in), inLeft, out, outLeft);
    }
    // Writes what ends a shift state.
    size_t finish(char **out, size_t *outLeft) { return iconv(cd_, nullptr, nullptr, out, outLeft); }

private:
    iconv_t cd_;
};

// With KeepBytes, a byte where the charset reports an invalid or cut-off
// sequence is held and decoding goes on after it.
template <bool KeepBytes>
bool decodeIconv(const RawBytes &charset, const RawBytes &bytes, String &text)
{
    Iconv converter(utf16Name(), charset.c_str());
    if (!converter.isValid()) {
        if (!KeepBytes)
            return false;
        text.resize(qsizetype(bytes.size()));
        char16_t *out = unitsOf(text);
        for (unsigned char byte : bytes)
            *out++ = heldByte(byte);
        return true;
    }

    std::u16string buffer(bytes.size() + 16, u'\0');
    const char *in = bytes.data();
    size_t inLeft = bytes.size();
    size_t written = 0; // units
    for (bool finishing = false;;) {
        char *out = reinterpret_cast<char *>(&buffer[written]);
        size_t outLeft = (buffer.size() - written) * 2;
        const size_t result = finishing ? converter.finish(&out, &outLeft)
                                        : converter.convert(&in, &inLeft, &out, &outLeft);
        written = buffer.size() - outLeft / 2;
        if (result != size_t(-1) || (finishing && errno != E2BIG)) {
            if (finishing)
                break;
            finishing = true;
            continue;
        }
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (!KeepBytes)
            return false;
        if (written == buffer.size())
            buffer.resize(buffer.size() * 2);
        buffer[written++] = heldByte(static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        converter.reset();
    }
    text = String(reinterpret_cast<const QChar *>(buffer.data()), qsizetype(written));
    return true;
}

// Appends `units` in the charset to `bytes`; false when some character has no
// encoding there or one that does not decode back to it.
bool encodeIconvRun(Iconv &encoder, Iconv &decoder, const char16_t *units, size_t count, RawBytes &bytes)
{
    if (count == 0)
        return true;
    const size_t start = bytes.size();
    bytes.resize(start + count * 2 + 16);
    const char *in = reinterpret_cast<const char *>(units);
    size_t inLeft = count * 2;
    size_t written = start;
    encoder.reset();
    for (bool finishing = false;;) {
        char *out = &bytes[written];
        size_t outLeft = bytes.size() - written;
        const size_t result = finishing ? encoder.finish(&out, &outLeft)
                                        : encoder.convert(&in, &inLeft, &out, &outLeft);
        written = bytes.size() - outLeft;
        if (result != size_t(-1)) {
            if (finishing)
                break;
            finishing = true;
            continue;
        }
        if (errno != E2BIG)
            return false;
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(written);

    // Some charsets take a character they lack as a look-alike (U+00A5 as
    // 0x5C and such); writing that would change the text.
    std::u16string check(count + 16, u'\0');
    const char *back = bytes.data() + start;
    size_t backLeft = written - start;
    char *checkOut = reinterpret_cast<char *>(&check[0]);
    size_t checkLeft = check.size() * 2;
    decoder.reset();
    if (decoder.convert(&back, &backLeft, &checkOut, &checkLeft) == size_t(-1)
        || decoder.finish(&checkOut, &checkLeft) == size_t(-1))
        return false;
    const size_t checked = check.size() - checkLeft / 2;
    return checked == count && std::memcmp(check.data(), units, count * 2) == 0;
}

bool encodeIconv(const RawBytes &charset, const String &text, RawBytes &bytes)
{
    Iconv encoder(charset.c_str(), utf16Name());
    Iconv decoder(utf16Name(), charset.c_str());
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const size_t n = size_t(text.size());
    bytes.clear();
    bytes.reserve(n);
    size_t runStart = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit = u[i];
        if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(u[i + 1])) {
            ++i;
            continue;
        }
        if (!isSurrogate(unit))
            continue;
        if (!isHeldByte(unit))
            return false;
        if (!encodeIconvRun(encoder, decoder, u + runStart, i - runStart, bytes))
            return false;
        bytes += char(unit - HeldByteBase);
        runStart = i + 1;
    }
    return encodeIconvRun(encoder, decoder, u + runStart, n - runStart, bytes);
}

// The lead bytes of a charset: bytes that iconv reports as the cut-off start
// of a longer sequence. Found once per charset.
const std::array<bool, 256> &iconvLeadBytes(const RawBytes &charset)
{
    static std::mutex mutex;
    static std::map<RawBytes, std::unique_ptr<std::array<bool, 256>>> known;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<std::array<bool, 256>> &leads = known[charset];
    if (!leads) {
        leads = std::make_unique<std::array<bool, 256>>();
        leads->fill(false);
        Iconv converter(utf16Name(), charset.c_str());
        for (int byte = 0x80; converter.isValid() && byte <= 0xFF; ++byte) {
            const char single = char(byte);
            const char *in = &single;
            size_t inLeft = 1;
            char16_t units[4];
            char *out = reinterpret_cast<char *>(units);
            size_t outLeft = sizeof units;
            converter.reset();
            if (converter.convert(&in, &inLeft, &out, &outLeft) == size_t(-1) && errno == EINVAL)
                (*leads)[size_t(byte)] = true;
        }
    }
    return *leads;
}

// ---------------------------------------------------------------------------
// The locale's charset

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
    if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J"
        || name == "MSKANJI" || name == "CSSHIFTJIS" || name == "MS932")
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
        return isCp932Lead(byte);
    case Kind::Other:
        return byte >= 0x80 && iconvLeadBytes(name_)[byte];
    }
    return false;
}

bool TCodePage::DecodeUtf8WithCrLf(const RawBytes &bytes, String &text)
{
    const unsigned char *s = bytesOf(bytes);
    const size_t n = bytes.size();
    // Every byte gives at most one unit, and a line break byte at most two.
    String buffer = decodeBuffer(n + countLineBreakBytes(s, n));
    char16_t *out = unitsOf(buffer);
    size_t i = 0;
    while (i < n) {
        const unsigned char byte = s[i];
        if (byte < 0x80) {
            if (byte == '\r' || byte == '\n') {
                *out++ = u'\r';
                *out++ = u'\n';
                i += byte == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
                continue;
            }
            const size_t run = widenAsciiUpToLineBreak(s + i, n - i, out);
            i += run;
            out += run;
            continue;
        }
        // Japanese text is mostly three-byte characters in a row.
        if (isPlainThreeByteSequence(s + i, n - i)) {
            *out++ = char16_t((byte & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        const size_t length = utf8SequenceLength(s + i, n - i);
        if (length == 0)
            return false;
        out = writeUtf16(out, utf8CodePoint(s + i, length));
        i += length;
    }
    finishDecodeBuffer(buffer, out);
    text = std::move(buffer);
    return true;
}

bool TCodePage::MeasureUtf8WithCrLf(const RawBytes &bytes, qsizetype &units)
{
    const unsigned char *s = bytesOf(bytes);
    const size_t n = bytes.size();
    size_t count = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char byte = s[i];
        if (byte < 0x80) {
            if (byte == '\r' || byte == '\n') {
                count += 2;
                i += byte == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
                continue;
            }
            const size_t run = asciiRunUpToLineBreak(s + i, n - i);
            i += run;
            count += run;
            continue;
        }
        if (isPlainThreeByteSequence(s + i, n - i)) {
            // Japanese text runs on in such characters: a loop of their own.
            const size_t start = i;
            do
                i += 3;
            while (i < n && isPlainThreeByteSequence(s + i, n - i));
            count += (i - start) / 3;
            continue;
        }
        const size_t length = utf8SequenceLength(s + i, n - i);
        if (length == 0)
            return false;
        count += length == 4 ? 2 : 1;
        i += length;
    }
    units = qsizetype(count);
    return true;
}

bool TCodePage::Decode(const RawBytes &bytes, String &text) const
{
    switch (kind_) {
    case Kind::Utf8:
        return decodeUtf8<false>(bytes, text);
    case Kind::ShiftJis:
        return decodeCp932<false>(bytes, text);
    case Kind::Other:
        return decodeIconv<false>(name_, bytes, text);
    }
    return false;
}

String TCodePage::DecodeKeepingBytes(const RawBytes &bytes) const
{
    String text;
    switch (kind_) {
    case Kind::Utf8:
        decodeUtf8<true>(bytes, text);
        break;
    case Kind::ShiftJis:
        decodeCp932<true>(bytes, text);
        break;
    case Kind::Other:
        decodeIconv<true>(name_, bytes, text);
        break;
    }
    return text;
}

bool TCodePage::Encode(const String &text, RawBytes &bytes) const
{
    switch (kind_) {
    case Kind::Utf8:
        return encodeUtf8(text, bytes);
    case Kind::ShiftJis:
        return encodeCp932(text, bytes);
    case Kind::Other:
        return encodeIconv(name_, text, bytes);
    }
    return false;
}
