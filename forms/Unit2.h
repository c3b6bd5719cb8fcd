#pragma once
// The memo window of slot 1.
#include "MemoForm.h"

class TForm2 : public TMemoForm {
public:
    TForm2();
};

extern const TMemoFormDesign Form2Design;
extern TForm2 *Form2;
