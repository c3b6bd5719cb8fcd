#include "LargeBlocks.h"

#include "MemoText.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReuseLargeBlocks()
{
#if defined(__GLIBC__)
    // A full memo's text in UTF-16, with room for its line breaks; its
    // encoded bytes take no more.
    constexpr long long largest = 4 * MemoCapacity;
    static_assert(2 * largest <= 0x7FFFFFFF, "mallopt takes an int");
    // Either setting refused leaves the allocator as it was: slower for very
    // large notes, never wrong, so there is nothing to tell.
    mallopt(M_MMAP_THRESHOLD, int(largest));
    mallopt(M_TRIM_THRESHOLD, int(2 * largest));
#endif
}
