/*
 * Keeps the slots in one constant table and hands out references to its entries, which stay valid
 * while the program runs.
 */
#include "MemoSlot.h"

#include <stdexcept>

namespace {

const TMemoSlot memoSlots[MemoSlotCount] = {
    {1, "Memo1.txt", "ファイルが無いので新しく Memo1.txt ファイルを作ります。", "Form2"},
    {2, "Memo2.txt", "ファイルが無いので新しく Memo2.txt ファイルを作ります。", "Form3"},
    {3, "Memo3.txt", "ファイルが無いので新しく Memo3.txt ファイルを作ります。", "Form4"},
    {4, "Memo4.txt", "ファイルが無いので新しく Memo4.txt ファイルを作ります。", "Form5"},
    {5, "Memo5.txt", "ファイルが無いので新しく Memo5.txt ファイルを作ります。", "Form6"},
};

} // namespace

const TMemoSlot &MemoSlot(int number)
{
    if (number < 1 || number > MemoSlotCount)
        throw std::out_of_range("memo slot");
    // Entries must stay in number order: slot 3 is index 2.
    return memoSlots[number - 1];
}
