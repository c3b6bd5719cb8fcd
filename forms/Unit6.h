#pragma once
// The memo window of slot 5.
#include "MemoForm.h"

class TForm6 : public TMemoForm {
public:
    TForm6();
};

extern const TMemoFormDesign Form6Design;
extern TForm6 *Form6;
