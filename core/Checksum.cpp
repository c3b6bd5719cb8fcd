/*
 * Hashes a byte buffer in one pass, with no state kept between calls. Input of 32 bytes or more
 * goes through four accumulators that are then folded into one; shorter input starts from a
 * constant. The length is added next, the bytes left over are mixed in ever smaller steps, and a
 * final scramble ends the hash.
 */
#include "Checksum.h"

#include <cstring>

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t Prime5 = 0x27D4EB2F165667C5ull;

// `r` must be 1 to 63: with 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
uint64_t rotl(uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// Little-endian reads, whatever the alignment.
uint64_t read64(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

uint32_t read32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

uint64_t round64(uint64_t acc, uint64_t input)
{
    acc += input * Prime2;
    acc = rotl(acc, 31);
    return acc * Prime1;
}

uint64_t merge(uint64_t acc, uint64_t lane)
{
    acc ^= round64(0, lane);
    return acc * Prime1 + Prime4;
}

} // namespace

uint64_t Checksum64(const char *data, size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    uint64_t h;
    if (size >= 32) {
        // Four lanes of 8 bytes each, independent of one another, so that
        // the multiplications of a stripe overlap.
        uint64_t v1 = Prime1 + Prime2;
        uint64_t v2 = Prime2;
        uint64_t v3 = 0;
        uint64_t v4 = 0 - Prime1;
        for (; end - p >= 32; p += 32) {
            v1 = round64(v1, read64(p));
            v2 = round64(v2, read64(p + 8));
            v3 = round64(v3, read64(p + 16));
            v4 = round64(v4, read64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(h, v1);
        h = merge(h, v2);
        h = merge(h, v3);
        h = merge(h, v4);
    } else {
        h = Prime5;
    }
    h += uint64_t(size);
    // At most 31 bytes are left here. A size of 47 takes one stripe and leaves 15: one step of 8,
    // one of 4, then three single bytes.
    for (; end - p >= 8; p += 8) {
        h ^= round64(0, read64(p));
        h = rotl(h, 27) * Prime1 + Prime4;
    }
    if (end - p >= 4) {
        h ^= uint64_t(read32(p)) * Prime1;
        h = rotl(h, 23) * Prime2 + Prime3;
        p += 4;
    }
    for (; p < end; ++p) {
        h ^= uint64_t(*p) * Prime5;
        h = rotl(h, 11) * Prime1;
    }
    // The shifts bring high bits down, since a multiplication only carries changes upwards.
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime3;
    h ^= h >> 32;
    return h;
}
