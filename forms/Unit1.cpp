#include "Unit1.h"

#include "Application.h"
#include "Dialogs.h"
#include "GeometryStore.h"
#include "Memo.h"
#include "MemoFile.h"
#include "NoteFolderWatch.h"
#include "StdCtrls.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"

namespace {

const TFontDesign barFont = {"ＭＳ Ｐゴシック", -11, clWindowText};

// The design reads as a table.
// clang-format off
const TFormDesign Form1Design = {
    "Form1", "メモ", 206, 91, 0, 0, /*ClientWidth*/ 525, /*ClientHeight*/ 18,
    bsToolWindow, poDesigned, /*Scaled*/ true, /*AutoSize*/ false, clBtnFace, barFont, 96, 11,
};
// clang-format on

// Neighbouring buttons overlap by one pixel.
const TControlDesign Button1Design = {"Button1", 0, 0, 105, 17, 0, barFont};
const TControlDesign Button2Design = {"Button2", 104, 0, 105, 17, 1, barFont};
const TControlDesign Button3Design = {"Button3", 208, 0, 105, 17, 2, barFont};
const TControlDesign Button4Design = {"Button4", 312, 0, 105, 17, 3, barFont};
const TControlDesign Button5Design = {"Button5", 416, 0, 105, 17, 4, barFont};

const String mainSection = QStringLiteral("Form");

} // namespace

TForm1 *Form1 = nullptr;

TForm1::TForm1()
    : TForm(Form1Design),
      Button1(AddButton(Button1Design, QStringLiteral("１"))),
      Button2(AddButton(Button2Design, QStringLiteral("2"))),
      Button3(AddButton(Button3Design, QStringLiteral("3"))),
      Button4(AddButton(Button4Design, QStringLiteral("4"))),
      Button5(AddButton(Button5Design, QStringLiteral("5")))
{
    Button1->OnClick = [this](TObject *Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](TObject *Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](TObject *Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](TObject *Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](TObject *Sender) { Button5Click(Sender); };
    OnCreate = [this](TObject *Sender) { FormCreate(Sender); };
    OnShow = [this](TObject *Sender) { FormShow(Sender); };
    OnClose = [this](TObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
    OnEndSession = [this](TObject *Sender) { FormEndSession(Sender); };
    unsavedNotesOffer_.setSingleShot(true);
    QObject::connect(&unsavedNotesOffer_, &QTimer::timeout, &unsavedNotesOffer_, [this] { OfferUnsavedNotes(); });

    // While a caption is empty, assistive technology names the button after
    // its memo window.
    Button1->SetAccessibleFallbackName(String::fromUtf8(Form2Design.Form.Caption));
    Button2->SetAccessibleFallbackName(String::fromUtf8(Form3Design.Form.Caption));
    Button3->SetAccessibleFallbackName(String::fromUtf8(Form4Design.Form.Caption));
    Button4->SetAccessibleFallbackName(String::fromUtf8(Form5Design.Form.Caption));
    Button5->SetAccessibleFallbackName(String::fromUtf8(Form6Design.Form.Caption));
}

TForm1::~TForm1() = default;

TButton *TForm1::ButtonOfSlot(int number) const
{
    TButton *const buttons[] = {Button1, Button2, Button3, Button4, Button5};
    return buttons[number - 1];
}

TMemoForm *TForm1::MemoFormOfSlot(int number)
{
    TMemoForm *const forms[] = {Form2, Form3, Form4, Form5, Form6};
    return forms[number - 1];
}

void TForm1::Button1Click(TObject *)
{
    ShowMemoOfSlot(1);
}

void TForm1::Button2Click(TObject *)
{
    ShowMemoOfSlot(2);
}

void TForm1::Button3Click(TObject *)
{
    ShowMemoOfSlot(3);
}

void TForm1::Button4Click(TObject *)
{
    ShowMemoOfSlot(4);
}

void TForm1::Button5Click(TObject *)
{
    ShowMemoOfSlot(5);
}

void TForm1::ShowMemoOfSlot(int number)
{
    // A hidden window reloads its file as it is shown; a visible one only
    // comes to the front. Either way the button takes the first line of
    // what the memo holds now, saved or not.
    TMemoForm *memoForm = MemoFormOfSlot(number);
    memoForm->Show();
    ButtonOfSlot(number)->SetCaption(memoForm->Memo1->Lines->Strings(0));
}

void TForm1::FormCreate(TObject *)
{
    RestoreGeometry(this, mainSection);
}

void TForm1::FormShow(TObject *)
{
    // A run that did not end normally may have left notes unsaved in the
    // recovery journal. Until the user has answered about them, this run
    // leaves their entries as they are.
    for (int number = 1; number <= MemoSlotCount; ++number)
        MemoFormOfSlot(number)->Journal().HoldBack();
    // Every note is read before the bar appears, so that the buttons and the
    // memo windows' titles carry the notes' first lines from the start.
    for (int number = 1; number <= MemoSlotCount; ++number) {
        MemoFormOfSlot(number)->LoadNoteOrAnnounceMissingFile();
        ShowFirstLineOfSlot(number);
    }
    // The question comes after the missing-file messages, once the bar is
    // up: the first thing the event loop does.
    unsavedNotesOffer_.start(0);
    // From now on, what other programs do to the note files shows.
    noteFolderWatch_ = std::make_unique<NoteFolderWatch>([this](int number) { NoteFileChanged(number); });
}

void TForm1::NoteFileChanged(int number)
{
    // Delivered like an event: a file that cannot be loaded now is reported
    // in the error box, and its note turns read-only until it can.
    Application->Deliver([this, number] {
        if (MemoFormOfSlot(number)->TakeOutsideChange())
            ButtonOfSlot(number)->SetCaption(MemoFormOfSlot(number)->Memo1->Lines->Strings(0));
    });
}

void TForm1::ShowFirstLineOfSlot(int number)
{
    TMemoForm *memoForm = MemoFormOfSlot(number);
    const String firstLine = memoForm->Memo1->Lines->Strings(0);
    ButtonOfSlot(number)->SetCaption(firstLine);
    memoForm->SetCaption(firstLine);
}

void TForm1::OfferUnsavedNotes()
{
    RemoveOldDiscardedEntries();
    const char *const captions[] = {Form2Design.Form.Caption, Form3Design.Form.Caption, Form4Design.Form.Caption,
                                    Form5Design.Form.Caption, Form6Design.Form.Caption};
    std::vector<int> offered;
    std::vector<UnsavedNote> notes;
    for (int number = 1; number <= MemoSlotCount; ++number) {
        TMemoForm *memoForm = MemoFormOfSlot(number);
        NoteJournal &journal = memoForm->Journal();
        // A note that could not be loaded takes no text; its entry waits
        // for a start that can load it.
        if (!journal.HeldBack() || memoForm->Memo1->Note().LoadRefused()
            || !journal.ReadEarlierEntry(memoForm->Memo1->Text()))
            continue;
        offered.push_back(number);
        notes.push_back({String::fromUtf8(captions[number - 1]),
                         !SameFileContent(journal.EarlierEntry().base, memoForm->FileState())});
    }
    if (offered.empty())
        return;
    const Answer answer = AskYesNo(UnsavedNotesQuestion(notes));
    // Unanswered, the session has ended: nothing is restored or discarded.
    if (answer == Answer::None)
        return;
    for (int number : offered) {
        NoteJournal &journal = MemoFormOfSlot(number)->Journal();
        if (answer == Answer::Yes) {
            journal.RestoreEarlierEntry();
            ShowFirstLineOfSlot(number);
        } else {
            journal.DiscardEarlierEntry();
        }
    }
}

void TForm1::SaveNoteOfSlot(int number)
{
    // A note that holds text is saved, also when its window is still open;
    // an empty note leaves its file as it was.
    TMemoForm *memoForm = MemoFormOfSlot(number);
    if (memoForm->Memo1->Lines->Count() != 0)
        memoForm->SaveNote();
}

void TForm1::FormClose(TObject *, TCloseAction &)
{
    // A failed save stops here with the program still running, so the user
    // can make room and close again.
    for (int number = 1; number <= MemoSlotCount; ++number)
        SaveNoteOfSlot(number);
    SaveGeometry(this, mainSection);
    // The program ends normally: what the exit save leaves out is not kept
    // either, so no journal entry is left behind.
    for (int number = 1; number <= MemoSlotCount; ++number)
        MemoFormOfSlot(number)->Journal().Clear();
}

void TForm1::FormEndSession(TObject *)
{
    // The session is ending whatever happens: each note is saved on its own,
    // so that one that cannot be written does not cost the others theirs.
    // A note that could not be saved is kept in the journal for the next
    // start, on disk before the program ends.
    for (int number = 1; number <= MemoSlotCount; ++number) {
        NoteJournal &journal = MemoFormOfSlot(number)->Journal();
        if (Application->Deliver([this, number] { SaveNoteOfSlot(number); }))
            journal.Clear();
        else
            journal.WriteNow();
    }
    FlushRecoveryJournal();
    SaveGeometry(this, mainSection);
}
