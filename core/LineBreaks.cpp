#include "LineBreaks.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The index of the first CR or LF at or after `from`, `n` when there is none.
size_t nextCrOrLf(const unsigned char *s, size_t n, size_t from)
{
    size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0)
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == '\r' || s[i] == '\n')
            return i;
    }
    return n;
}

// True when the byte at `at` is the second byte of a double-byte character.
// A byte that is no lead byte ends a character, so characters start right
// after the last one before `at`; the lead bytes from there on pair up, and
// the byte before `at` leads it when their number is odd. The walk back stops
// at the previous CR or LF at the latest, so the bytes are still read about
// once in all.
bool followsLeadByte(const unsigned char *s, size_t at, const std::array<bool, 256> &lead)
{
    size_t leads = 0;
    while (leads < at && lead[s[at - 1 - leads]])
        ++leads;
    return leads % 2 == 1;
}

} // namespace

size_t LineBreakGrowth(const RawBytes &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t growth = 0;
    size_t i = 0;
    while ((i = nextCrOrLf(s, n, i)) < n) {
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') {
            i += 2;
        } else {
            ++growth;
            ++i;
        }
    }
    return growth;
}

RawBytes AdjustLineBreaks(const RawBytes &bytes, const TCodePage &codePage)
{
    std::array<bool, 256> lead{};
    bool anyLead = false;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        lead[size_t(byte)] = codePage.IsLeadByte(static_cast<unsigned char>(byte));
        anyLead = anyLead || lead[size_t(byte)];
    }
    // CR and LF are never lead bytes in a locale's charset; were one, the
    // walk back could not stop at it.
    lead['\r'] = lead['\n'] = false;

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
    while ((i = nextCrOrLf(s, n, i)) < n) {
        if (anyLead && followsLeadByte(s, i, lead)) {
            ++i;
        } else if (s[i] == '\r') {
            if (i + 1 < n && s[i + 1] == '\n') {
                i += 2;
            } else {
                out.append(bytes, runStart, i + 1 - runStart);
                out += '\n';
                runStart = ++i;
            }
        } else {
            out.append(bytes, runStart, i - runStart);
            out += "\r\n";
            runStart = ++i;
        }
    }
    out.append(bytes, runStart, n - runStart);
    return out;
}
