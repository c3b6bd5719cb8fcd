#pragma once
// The five memo slots. A slot ties one button of the main window, one memo
// window, one memo file and one settings section together; all of it is
// fixed when the program is built.
#include "System.h"

struct TMemoSlot {
    int Number;                 // 1 to 5
    const char *FileName;       // in the working directory
    const char *MissingMessage; // shown when the file is not there
    const char *Section;        // the memo window's settings section
};

constexpr int MemoSlotCount = 5;

// The slot with the number `number`, 1 to 5.
const TMemoSlot &MemoSlot(int number);
