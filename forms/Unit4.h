#pragma once
// The memo window of slot 3.
#include "MemoForm.h"

class TForm4 : public TMemoForm {
public:
    TForm4();
};

extern const TMemoFormDesign Form4Design;
extern TForm4 *Form4;
