#pragma once
// Line-break normalisation of memo-file bytes.
#include "CodePage.h"
#include "System.h"

// Every line break turned into CR LF: CR LF stays, a lone CR or a lone LF
// becomes CR LF. A lead byte of `codePage` is passed over together with the
// byte after it, whatever that byte is, so the second byte of a double-byte
// character is never taken for a line break. One pass over the bytes.
RawBytes AdjustLineBreaks(const RawBytes &bytes, const TCodePage &codePage);

// How many bytes AdjustLineBreaks adds to `bytes` under a code page without
// lead bytes, such as UTF-8: one for every lone CR and every lone LF. Known
// without making the adjusted bytes.
size_t LineBreakGrowth(const RawBytes &bytes);
