#pragma once
// The memo window: one note in one multi-line text control. The five memo
// windows (TForm2 to TForm6) are this class with their own slot and design.
#include "Forms.h"
#include "MemoSlot.h"

class TMemo;

// A memo window's design: the window, its memo and the memo's colour.
struct TMemoFormDesign {
    TFormDesign Form;
    TControlDesign Memo;
    TColor MemoColor;
};

class TMemoForm : public TForm {
public:
    TMemo *Memo1;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

    // Loads the note from the slot's file into Memo1, or, when there is no
    // file, shows the slot's missing-file message and leaves Memo1 as it is.
    // The window's show and the bar's start-up preload both read a note so.
    void LoadNoteOrAnnounceMissingFile();

    const TMemoSlot &Slot() const { return slot_; }

protected:
    TMemoForm(const TMemoFormDesign &design, const TMemoSlot &slot);

private:
    const TMemoSlot &slot_;
};

// The shared parts of every memo window's design.
TFormDesign MemoFormDesign(const char *name, const char *caption, int left, int top, int width, int height,
                           TFormPosition position, bool scaled);
TControlDesign MemoControlDesign(int width, int height);
