#include "MemoForm.h"

#include "Dialogs.h"
#include "GeometryStore.h"
#include "Memo.h"
#include "MemoFile.h"
#include "OutsideChanges.h"

TMemoForm::TMemoForm(const TMemoFormDesign &design, const TMemoSlot &slot)
    : TForm(design.Form), Memo1(AddMemo(design.Memo, design.MemoColor)), slot_(slot), journal_(slot, Memo1, fileState_)
{
    OnCreate = [this](TObject *Sender) { FormCreate(Sender); };
    OnShow = [this](TObject *Sender) { FormShow(Sender); };
    OnClose = [this](TObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
    Memo1->OnChange = [this](TObject *Sender) { Memo1Change(Sender); };
}

void TMemoForm::FormCreate(TObject *)
{
    RestoreGeometry(this, String::fromUtf8(slot_.Section));
}

void TMemoForm::FormShow(TObject *)
{
    // Reloaded every time the window is shown, so that changes made to the
    // file by other programs while it was hidden are picked up; but not
    // while the memo holds text that was never saved (put back from the
    // recovery journal), which the reload would lose.
    if (!Memo1->Modified())
        LoadNoteOrAnnounceMissingFile();
}

void TMemoForm::LoadNoteOrAnnounceMissingFile()
{
    if (MemoFileExists(slot_)) {
        LoadMemoFile(slot_, Memo1, &fileState_);
        journal_.Clear();
        return;
    }
    ShowMissingFileMessage(slot_);
    // What the memo still holds is in no file now.
    fileState_ = MissingFileState();
    Memo1->SetModified(!Memo1->Text().isEmpty());
    if (Memo1->Modified())
        journal_.TextChanged();
    else
        journal_.Clear();
}

void TMemoForm::SaveNote()
{
    // Another program's change to the file since the note was last loaded
    // or saved is never overwritten unseen. Where the memo holds no change
    // of its own, the file wins, and the memo takes its text as on a show.
    const FileOnDisk disk = MemoFileSince(slot_, fileState_);
    if (disk.changed && !Memo1->Modified()) {
        LoadMemoFile(slot_, Memo1, &fileState_);
        journal_.Clear();
        return;
    }
    // Where both changed, the version on disk is kept beside the note first.
    const String copy = disk.changed ? KeepConflictCopy(slot_, disk.bytes) : String();
    SaveMemoFile(slot_, Memo1, &fileState_);
    // A note that could not be loaded is not saved, and keeps what it has.
    if (!Memo1->Note().LoadRefused())
        journal_.Clear();
    if (!copy.isEmpty())
        ShowNotice(ConflictMessage(slot_, copy));
}

bool TMemoForm::TakeOutsideChange()
{
    // A memo with changes of its own keeps them: its save decides. A file
    // removed from outside is missing at the next show, and the memo keeps
    // its text until then, so that nothing is lost.
    if (Memo1->Modified())
        return false;
    if (!MemoFileSince(slot_, fileState_).changed)
        return false;
    LoadMemoFile(slot_, Memo1, &fileState_);
    journal_.Clear();
    return true;
}

void TMemoForm::FormClose(TObject *, TCloseAction &)
{
    // Saved every time, an empty memo too; the geometry only once the note
    // is safe, so a failed save keeps the window open with its text.
    SaveNote();
    SaveGeometry(this, String::fromUtf8(slot_.Section));
}

void TMemoForm::Memo1Change(TObject *)
{
    journal_.TextChanged();
}

TFormDesign MemoFormDesign(const char *name, const char *caption, int left, int top, int width, int height,
                           TFormPosition position, bool scaled)
{
    return TFormDesign{name,
                       caption,
                       left,
                       top,
                       width,
                       height,
                       0,
                       0,
                       bsSizeToolWin,
                       position,
                       scaled,
                       true,
                       clBtnFace,
                       {"ＭＳ Ｐゴシック", -12, clWindowText},
                       96,
                       12};
}

TControlDesign MemoControlDesign(int width, int height)
{
    return TControlDesign{"Memo1", 0, 0, width, height, 0, {"ＭＳ ゴシック", -11, clWindowText}};
}
