#include "MemoForm.h"

#include "GeometryStore.h"
#include "Memo.h"
#include "MemoFile.h"

TMemoForm::TMemoForm(const TMemoFormDesign &design, const TMemoSlot &slot)
    : TForm(design.Form), Memo1(AddMemo(design.Memo, design.MemoColor)), slot_(slot)
{
    OnCreate = [this](TObject *Sender) { FormCreate(Sender); };
    OnShow = [this](TObject *Sender) { FormShow(Sender); };
    OnClose = [this](TObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
}

void TMemoForm::FormCreate(TObject *)
{
    RestoreGeometry(this, String::fromUtf8(slot_.Section));
}

void TMemoForm::FormShow(TObject *)
{
    // Reloaded every time the window is shown, so that changes made to the
    // file by other programs while it was hidden are picked up.
    LoadNoteOrAnnounceMissingFile();
}

void TMemoForm::LoadNoteOrAnnounceMissingFile()
{
    if (MemoFileExists(slot_))
        LoadMemoFile(slot_, Memo1);
    else
        ShowMissingFileMessage(slot_);
}

void TMemoForm::FormClose(TObject *, TCloseAction &)
{
    // Saved every time, an empty memo too; the geometry only once the note
    // is safe, so a failed save keeps the window open with its text.
    SaveMemoFile(slot_, Memo1);
    SaveGeometry(this, String::fromUtf8(slot_.Section));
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
