/*
 * Gives slot 5, the highest slot, its window by passing TMemoForm constant data.
 */
#include "Unit6.h"

const TMemoFormDesign Form6Design = {
    MemoFormDesign("Form6", "メモ５", 280, 340, 298, 297, poDesigned, /*Scaled*/ true),
    MemoControlDesign(290, 270),
    cl3DLight,
};

TForm6 *Form6 = nullptr;

TForm6::TForm6() : TMemoForm(Form6Design, MemoSlot(5)) {}
