#pragma once
// The main window: a bar of five buttons, one for each memo window, each
// captioned with its note's first line.
#include "Forms.h"

#include <QTimer>

#include <memory>

class NoteFolderWatch;
class TButton;
class TMemoForm;

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    TButton *Button1;
    TButton *Button2;
    TButton *Button3;
    TButton *Button4;
    TButton *Button5;

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormEndSession(TObject *Sender);
    // Offers the notes that an earlier run left unsaved, once the bar is up.
    void OfferUnsavedNotes();
    // Another program changed the file of slot `number`: a memo without
    // changes of its own takes its text, and its button the new first line,
    // so that the bar stays an index of the notes as they are.
    void NoteFileChanged(int number);

    // The button and the memo window of slot `number` (1 to 5).
    TButton *ButtonOfSlot(int number) const;
    static TMemoForm *MemoFormOfSlot(int number);

private:
    void ShowMemoOfSlot(int number);
    void ShowFirstLineOfSlot(int number);
    void SaveNoteOfSlot(int number);

    QTimer unsavedNotesOffer_;
    std::unique_ptr<NoteFolderWatch> noteFolderWatch_;
};

extern TForm1 *Form1;
