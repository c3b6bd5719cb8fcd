#include "LineBreaks.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The index of the first byte at or after `from` that needs a look: CR, LF,
// and, when `highBytes` is set, every byte from 0x80 up (where lead bytes
// are); `n` when there is none.
size_t nextByteToLookAt(const unsigned char *s, size_t n, size_t from, bool highBytes)
{
    size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (highBytes)
            mask |= _mm_movemask_epi8(chunk);
        if (mask != 0)
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char byte = s[i];
        if (byte == '\r' || byte == '\n' || (highBytes && byte >= 0x80))
            return i;
    }
    return n;
}

} // namespace

RawBytes AdjustLineBreaks(const RawBytes &bytes, const TCodePage &codePage)
{
    std::array<bool, 256> lead{};
    bool anyLead = false;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        lead[size_t(byte)] = codePage.IsLeadByte(static_cast<unsigned char>(byte));
        anyLead = anyLead || lead[size_t(byte)];
    }

    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    RawBytes out;
    // Room for the worst case, every byte a lone LF, so that the buffer is
    // never moved; the pages that are never written cost no memory.
    out.reserve(2 * n);

    // Bytes are copied in runs: a run ends only where a lone CR or LF needs
    // its partner, so a file already in CR LF is copied in one piece.
    size_t runStart = 0;
    size_t i = 0;
    while ((i = nextByteToLookAt(s, n, i, anyLead)) < n) {
        const unsigned char byte = s[i];
        if (byte == '\r') {
            if (i + 1 < n && s[i + 1] == '\n') {
                i += 2;
                continue;
            }
            out.append(bytes, runStart, i + 1 - runStart);
            out += '\n';
            runStart = ++i;
        } else if (byte == '\n') {
            out.append(bytes, runStart, i - runStart);
            out += "\r\n";
            runStart = ++i;
        } else if (lead[byte]) {
            // The byte after a lead byte is part of its character, even a
            // CR or LF; a lead byte at the very end stands alone.
            i = i + 2 < n ? i + 2 : n;
        } else {
            ++i;
        }
    }
    out.append(bytes, runStart, n - runStart);
    return out;
}
