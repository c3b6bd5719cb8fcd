#pragma once
// What the code page units (Utf8, Cp932, IconvCharset) share: the held-byte
// rule, the decode buffer, the count-then-write of encoding and the ASCII
// runs. For those units only; nothing outside the text core includes it.
#include "System.h"

#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline const unsigned char *bytesOf(const RawBytes &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

inline const char16_t *unitsOf(const String &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Decodes `bytes` into `text` with `walk(bytes, count, out, units)`, which
// writes the units at `out`, sets `units` to their number and says whether
// the bytes decode. No decoder makes more units than it has read bytes, so a
// buffer of one unit a byte always has room; it is cut to size afterwards.
template <typename Walk>
bool decodeWith(const RawBytes &bytes, String &text, Walk walk)
{
    String buffer(qsizetype(bytes.size()), Qt::Uninitialized);
    size_t units = 0;
    if (!walk(bytesOf(bytes), bytes.size(), reinterpret_cast<char16_t *>(buffer.data()), units))
        return false;
    buffer.truncate(qsizetype(units));
    buffer.squeeze();
    text = std::move(buffer);
    return true;
}

// Encodes `text` into `bytes` with `count(units, n, nullptr, length)`, which
// finds the exact length, then `write(units, n, out, length)`, which writes
// that many bytes at `out`: the bytes are written once, in place, and the
// buffer is never grown. False when `count` finds a unit without encoding.
template <typename Count, typename Write>
bool encodeWith(const String &text, RawBytes &bytes, Count count, Write write)
{
    const char16_t *units = unitsOf(text);
    const size_t n = size_t(text.size());
    size_t length = 0;
    if (!count(units, n, nullptr, length))
        return false;
    bytes.resize(length);
    return write(units, n, bytes.data(), length);
}

// The length of the run of ASCII bytes at the start of src[0..n), widened
// into `out` when Widen. Most notes are mostly ASCII, so the run is taken
// sixteen bytes at a time; those sixteen are widened before they are looked
// at, so up to fifteen units past the run are garbage that the caller
// overwrites. They stay inside a buffer of one unit a byte because the
// output never runs ahead of the input.
template <bool Widen>
inline size_t asciiByteRun(const unsigned char *src, size_t n, char16_t *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if constexpr (Widen) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
        }
        const int high = _mm_movemask_epi8(chunk);
        if (high != 0)
            return i + size_t(__builtin_ctz(unsigned(high)));
    }
#endif
    for (; i < n && src[i] < 0x80; ++i) {
        if constexpr (Widen)
            out[i] = src[i];
    }
    return i;
}

// The length of the run of ASCII units at the start of src[0..n), narrowed
// into `out` when Narrow. Sixteen units at a time are narrowed only when all
// of them are ASCII, so nothing is written past the run.
template <bool Narrow>
inline size_t asciiUnitRun(const char16_t *src, size_t n, char *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        const __m128i either = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(either, _mm_setzero_si128())) != 0xFFFF)
            break;
        if constexpr (Narrow)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n && src[i] < 0x80; ++i) {
        if constexpr (Narrow)
            out[i] = char(src[i]);
    }
    return i;
}
