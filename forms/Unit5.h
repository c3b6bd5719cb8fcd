#pragma once
// The memo window of slot 4.
#include "MemoForm.h"

class TForm5 : public TMemoForm {
public:
    TForm5();
};

extern const TMemoFormDesign Form5Design;
extern TForm5 *Form5;
