/*
 * Gives slot 3 its window, whose memo is 8 narrower and 27 lower: 233×204 holds 225×177.
 */
#include "Unit4.h"

const TMemoFormDesign Form4Design = {
    MemoFormDesign("Form4", "メモ３", 825, 123, 233, 204, poDesigned, /*Scaled*/ true),
    MemoControlDesign(225, 177),
    clSkyBlue,
};

TForm4 *Form4 = nullptr;

TForm4::TForm4() : TMemoForm(Form4Design, MemoSlot(3)) {}
