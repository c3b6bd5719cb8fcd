#include "Cp932.h"

#include "CodecSupport.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

#include "Cp932Table.inc"

inline bool isLead(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline bool isTrail(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Code page 932 as Windows writes it, built from the generated rows at first
// use. Each character has one code: of the pairs that Windows decodes into a
// character with two codes (NEC's 0xED40 and IBM's 0xFA5C are both U+7E8A),
// only the one Windows writes is here, so that what decodes is written back
// as the same bytes. The others are held like invalid bytes; Windows never
// writes them.
struct Decoding {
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

    Decoding();
    char16_t pair(unsigned char lead, unsigned char trail) const { return pairs[size_t(leadIndex[lead])][trail]; }
};

Decoding::Decoding()
{
    for (int byte = 0xA1; byte <= 0xDF; ++byte)
        single[size_t(byte)] = char16_t(0xFF61 + (byte - 0xA1));
    leadIndex.fill(-1);
    signed char index = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (isLead(uint8_t(lead)))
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

const Decoding &decoding()
{
    static const Decoding table;
    return table;
}

// The way back, built at first use (loading a note needs none of it): for
// each UTF-16 unit its bytes, one byte below 0x100, else lead << 8 | trail;
// 0 where it has none.
struct Encoding {
    std::vector<uint16_t> codes;
    Encoding();
};

Encoding::Encoding() : codes(0x10000, 0)
{
    const Decoding &table = decoding();
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (table.single[size_t(byte)] != 0)
            codes[table.single[size_t(byte)]] = uint16_t(byte);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(uint8_t(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t unit = table.pair(uint8_t(lead), uint8_t(trail));
            if (unit != 0)
                codes[unit] = uint16_t(lead << 8 | trail);
        }
    }
}

const Encoding &encoding()
{
    static const Encoding table;
    return table;
}

// The one walk over code page 932 bytes s[0..n). With HoldBytes, every byte
// that starts no character is held; without, the first such byte makes the
// decoding fail. A pair gives one unit, and a held pair two, so the text never
// has more units than the bytes.
template <bool HoldBytes>
bool walk(const unsigned char *s, size_t n, char16_t *out, size_t &units)
{
    const Decoding &table = decoding();
    size_t made = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char byte = s[i];
        if (byte < 0x80) {
            const size_t run = asciiByteRun<true>(s + i, n - i, out + made);
            i += run;
            made += run;
            continue;
        }
        if (isLead(byte) && i + 1 < n) {
            const unsigned char trail = s[i + 1];
            const char16_t unit = table.pair(byte, trail);
            if (unit != 0) {
                out[made++] = unit;
                i += 2;
                continue;
            }
            // A trail byte in range belongs to this pair, which is held whole
            // so that the bytes after it stay in step.
            if (HoldBytes && isTrail(trail)) {
                out[made++] = heldByte(byte);
                out[made++] = heldByte(trail);
                i += 2;
                continue;
            }
        }
        // A lead byte at the end, or one before a byte that is no trail
        // byte, is held alone (no lead byte is a single character); so is a
        // single byte that maps to nothing.
        const char16_t unit = table.single[byte];
        if (unit == 0 && !HoldBytes)
            return false;
        out[made++] = unit != 0 ? unit : heldByte(byte);
        ++i;
    }
    units = made;
    return true;
}

// The one walk over UTF-16 units u[0..n) that writes them in code page 932:
// with Write, the bytes go to `out`; without, they are only counted, so that
// the bytes are then written in place once.
template <bool Write>
bool encodeWalk(const char16_t *u, size_t n, char *out, size_t &length)
{
    const Encoding &table = encoding();
    size_t made = 0;
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            const size_t run = asciiUnitRun<Write>(u + i, n - i, Write ? out + made : nullptr);
            i += run;
            made += run;
            continue;
        }
        const uint16_t code = isHeldByte(u[i]) ? uint16_t(u[i] - HeldByteBase) : table.codes[u[i]];
        if (code == 0)
            return false;
        if constexpr (Write) {
            if (code > 0xFF)
                out[made++] = char(code >> 8);
            out[made++] = char(code & 0xFF);
        } else {
            made += code > 0xFF ? 2 : 1;
        }
        ++i;
    }
    length = made;
    return true;
}

} // namespace

bool IsCp932LeadByte(unsigned char byte)
{
    return isLead(byte);
}

bool DecodeCp932(const RawBytes &bytes, String &text)
{
    return decodeWith(bytes, text, walk<false>);
}

String DecodeCp932KeepingBytes(const RawBytes &bytes)
{
    String text;
    [[maybe_unused]] const bool decoded = decodeWith(bytes, text, walk<true>);
    return text;
}

bool EncodeCp932(const String &text, RawBytes &bytes)
{
    return encodeWith(text, bytes, encodeWalk<false>, encodeWalk<true>);
}
