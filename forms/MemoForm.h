#pragma once
// The memo window: one note in one multi-line text control. The five memo
// windows (TForm2 to TForm6) are this class with their own slot and design.
#include "Forms.h"
#include "MemoSlot.h"
#include "NoteFileState.h"
#include "NoteJournal.h"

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
    void Memo1Change(TObject *Sender);

    // Loads the note from the slot's file into Memo1, or, when there is no
    // file, shows the slot's missing-file message and leaves Memo1 as it is.
    // The window's show and the bar's start-up preload both read a note so.
    void LoadNoteOrAnnounceMissingFile();
    // Saves Memo1 to the slot's file. The window's close and the bar's exit
    // save both write a note so. A file changed elsewhere since the note was
    // last loaded or saved wins over a memo without changes of its own, and
    // is kept as a conflict copy beside the note when both changed.
    void SaveNote();
    // Loads the slot's file again when another program changed it and the
    // memo holds no change of its own; true when it did.
    bool TakeOutsideChange();

    const TMemoSlot &Slot() const { return slot_; }
    // The note's file as last loaded, saved or found missing.
    const NoteFileState &FileState() const { return fileState_; }
    // Memo1's unsaved text in the recovery journal.
    NoteJournal &Journal() { return journal_; }

protected:
    TMemoForm(const TMemoFormDesign &design, const TMemoSlot &slot);

private:
    const TMemoSlot &slot_;
    NoteFileState fileState_;
    NoteJournal journal_;
};

// The shared parts of every memo window's design.
TFormDesign MemoFormDesign(const char *name, const char *caption, int left, int top, int width, int height,
                           TFormPosition position, bool scaled);
TControlDesign MemoControlDesign(int width, int height);
