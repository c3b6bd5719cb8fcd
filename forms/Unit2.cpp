/*
 * Defines slot 1's memo window; form numbers run one ahead of slot numbers.
 */
#include "Unit2.h"

const TMemoFormDesign Form2Design = {
    MemoFormDesign("Form2", "メモ１", 584, 343, 377, 140, poDesigned, /*Scaled*/ true),
    MemoControlDesign(369, 113),
    clMoneyGreen,
};

TForm2 *Form2 = nullptr;

TForm2::TForm2() : TMemoForm(Form2Design, MemoSlot(1)) {}
