#pragma once
// A text made only when it is first needed.
#include "System.h"

#include <functional>

// Its length is known at once and its start is cheap to make, while the
// whole may cost.
struct TDeferredText {
    qsizetype Length = 0;
    // At least the first `count` characters, or the whole text when shorter.
    std::function<String(qsizetype count)> Start;
    std::function<String()> Whole;
};
