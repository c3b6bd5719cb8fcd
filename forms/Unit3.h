#pragma once
// The memo window of slot 2.
#include "MemoForm.h"

class TForm3 : public TMemoForm {
public:
    TForm3();
};

extern const TMemoFormDesign Form3Design;
extern TForm3 *Form3;
