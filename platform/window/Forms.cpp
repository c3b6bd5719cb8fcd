#include "Forms.h"

#include "Application.h"
#include "DesignLook.h"
#include "FormWindow.h"
#include "Memo.h"
#include "StdCtrls.h"
#include "X11Window.h"

#include <QGuiApplication>
#include <QRect>
#include <QWindow>

namespace {

Qt::WindowFlags windowFlagsFor(TBorderStyle style)
{
    // Caption and close box only: no minimise or maximise box.
    const Qt::WindowFlags hints =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // The main window is the program's one taskbar entry; the sizeable tool
    // windows are the memo windows, which the window manager keeps out of it.
    return (style == bsSizeToolWin ? Qt::Tool : Qt::Window) | hints;
}
} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = (long long)a * b;
    long long quotient = product / c;
    const long long remainder = product % c;
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -(long long)c : c))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    return int(quotient);
}

TForm::TForm(const TFormDesign &design)
    : name_(QString::fromUtf8(design.Name)),
      caption_(QString::fromUtf8(design.Caption)),
      design_(design),
      window_(new FormWindow(this, windowFlagsFor(design.BorderStyle))),
      textHeight_(design.TextHeight),
      clientWidth_(design.ClientWidth),
      clientHeight_(design.ClientHeight),
      left_(design.Left),
      top_(design.Top),
      width_(design.Width ? design.Width : design.ClientWidth),
      height_(design.Height ? design.Height : design.ClientHeight),
      fontHeight_(design.Font.Height)
{
    window_->setObjectName(name_);
    window_->setExactTitle(caption_);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ColorToQColor(design.Color, palette));
    palette.setColor(QPalette::WindowText, ColorToQColor(design.Font.Color, palette));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    SetFontHeight(design.Font.Height);
}

TForm::~TForm()
{
    for (TControl *control : controls_)
        delete control;
    delete window_;
}

TButton *TForm::AddButton(const TControlDesign &design, const String &caption)
{
    auto *button = new TButton(this, design, caption);
    controls_.push_back(button);
    return button;
}

TMemo *TForm::AddMemo(const TControlDesign &design, TColor color)
{
    auto *memo = new TMemo(this, design, color);
    controls_.push_back(memo);
    UpdateAccessibleNames();
    return memo;
}

void TForm::SetFontHeight(int height)
{
    fontHeight_ = height;
    window_->setFont(MakeFont(QString::fromUtf8(design_.Font.Name), -height));
}

void TForm::SetCaption(const String &caption)
{
    caption_ = caption;
    window_->setExactTitle(caption);
    UpdateAccessibleNames();
}

void TForm::UpdateAccessibleNames()
{
    // A memo is announced by its window's title, or by the window's designed
    // caption while the title is empty, so that it never goes nameless.
    const String name = caption_.isEmpty() ? QString::fromUtf8(design_.Caption) : caption_;
    window_->setAccessibleName(name);
    for (TControl *control : controls_)
        control->FormTitled(name);
}

void TForm::DoCreate()
{
    Application->Deliver([this] {
        if (OnCreate)
            OnCreate(this);
    });
}

void TForm::FitToControls()
{
    int right = 0;
    int bottom = 0;
    for (const TControl *control : controls_) {
        right = qMax(right, control->Left() + control->Width());
        bottom = qMax(bottom, control->Top() + control->Height());
    }
    clientWidth_ = right;
    clientHeight_ = bottom;
}

void TForm::ApplyClientSize()
{
    // Fixed: neither the user nor the window manager can resize the window.
    window_->setFixedSize(clientWidth_, clientHeight_);
}

bool TForm::Visible() const
{
    return window_->isVisible();
}

void TForm::Show()
{
    if (!Visible()) {
        // The window manager places a default-placed window the first time.
        QRect movedOnto;
        if (shownOnce_ || design_.Position != poDefault)
            movedOnto = MoveOntoActiveMonitor();
        Application->Deliver([this] {
            if (OnShow)
                OnShow(this);
        });
        ShowWindow();
        if (!movedOnto.isNull())
            KeepInsideRightAndBottom(movedOnto);
    } else if (window_->isMinimized()) {
        // Window managers offer to minimise any window, whatever its hints
        // ask; a minimised memo window has no taskbar entry, so its button is
        // the way back. It was never hidden: nothing is reloaded.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->raise();
    window_->activateWindow();
    Activated();
}

void TForm::Activated()
{
    for (TControl *control : controls_)
        control->FormActivated();
}

void TForm::ShowWindow()
{
    for (TControl *control : controls_)
        control->FormShowing();
    if (!shownOnce_ && design_.Position != poDefault)
        window_->move(left_, top_);
    window_->show();
    shownOnce_ = true;
    Frame();
    ApplyPendingOuterSize();
    MarkX11ToolWindow(window_);
}

void TForm::Close()
{
    window_->close();
}

void TForm::HandleCloseRequest(bool &accepted)
{
    TCloseAction action = caHide;
    const bool ok = Application->Deliver([&] {
        if (OnClose)
            OnClose(this, action);
    });
    accepted = false;
    if (!ok || action == caNone)
        return; // a failed close handler keeps the window open
    if (this == Application->MainForm()) {
        Application->Terminate();
        return;
    }
    // Pin the position, so that showing the window again puts it back where
    // it was instead of letting the window manager place it anew.
    window_->move(window_->pos());
    accepted = true;
}

void TForm::HandleKey(const String &text, bool &handled)
{
    const QChar key = text.toCaseFolded().at(0);
    for (TControl *control : controls_) {
        if (control->Accelerate(key)) {
            handled = true;
            return;
        }
    }
}
