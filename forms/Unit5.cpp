/*
 * Gives slot 4 its window; the constructor leaves the global Form5 pointer untouched.
 */
#include "Unit5.h"

const TMemoFormDesign Form5Design = {
    MemoFormDesign("Form5", "メモ４", 1066, 347, 169, 172, poDesigned, /*Scaled*/ true),
    MemoControlDesign(161, 145),
    clMedGray,
};

TForm5 *Form5 = nullptr;

TForm5::TForm5() : TMemoForm(Form5Design, MemoSlot(4)) {}
