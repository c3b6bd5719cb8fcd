/*
 * Gives slot 2 its window, here with poDefault placement and scaling off.
 */
#include "Unit3.h"

const TMemoFormDesign Form3Design = {
    MemoFormDesign("Form3", "メモ２", 371, 130, 265, 196, poDefault, /*Scaled*/ false),
    MemoControlDesign(257, 169),
    clCream,
};

TForm3 *Form3 = nullptr;

TForm3::TForm3() : TMemoForm(Form3Design, MemoSlot(2)) {}
