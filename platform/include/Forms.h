#pragma once
// Forms: the top-level windows of the program.
#include "Controls.h"
#include "Graphics.h"
#include "System.h"

#include <functional>
#include <vector>

class FormWindow;
class QMargins;
class QRect;
class TButton;
class TMemo;

enum TBorderStyle {
    bsToolWindow,  // fixed frame with a small caption: not resizable
    bsSizeToolWin, // tool window with a sizing border
};

enum TFormPosition {
    poDesigned, // placed at the designed Left and Top
    poDefault,  // placed by the window manager when the window is first made
};

enum TCloseAction { caNone, caHide };

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;

// What a form's design sets. Outer sizes include the window frame; a design
// gives either the outer Width and Height or the ClientWidth and ClientHeight.
struct TFormDesign {
    const char *Name;
    const char *Caption;
    int Left;
    int Top;
    int Width; // 0 when the client size is given instead
    int Height;
    int ClientWidth; // 0 when the outer size is given instead
    int ClientHeight;
    TBorderStyle BorderStyle;
    TFormPosition Position;
    bool Scaled;
    bool AutoSize; // the client area always fits the controls
    TColor Color;
    TFontDesign Font;
    int PixelsPerInch;
    int TextHeight;
};

class TForm : public TObject {
public:
    explicit TForm(const TFormDesign &design);
    ~TForm() override;
    TForm(const TForm &) = delete;
    TForm &operator=(const TForm &) = delete;

    const String &Name() const { return name_; }

    const String &Caption() const { return caption_; }
    void SetCaption(const String &caption);

    // Outer bounds in screen pixels, frame included.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    int ClientWidth() const;
    int ClientHeight() const;
    // True once the window has been shown and framed, or has been on the
    // screen (where a window manager draws no frame). Only from then on are
    // Left, Top, Width and Height its outer bounds: before the window
    // manager has framed it, the frame's size is not known, and Width and
    // Height may be those of its client area.
    bool BoundsKnown() const;

    bool Visible() const;
    // Makes the form visible, in front and active. A hidden form runs its
    // show handler first, before it appears; an exception there is shown in
    // the error box and the form appears all the same. A minimised one is
    // restored.
    void Show();
    // Asks the form to close, as its close box does.
    void Close();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseEvent OnClose;
    // The main form's last word when the session ends and nobody is there
    // to answer a box; without it the close handler runs.
    TNotifyEvent OnEndSession;

    // Called by the application once the design is loaded: scales the
    // design to the screen and fits the window to its controls.
    void Loaded();
    // Runs the create handler.
    void DoCreate();

    FormWindow *window() const { return window_; }
    const std::vector<TControl *> &Controls() const { return controls_; }

protected:
    TButton *AddButton(const TControlDesign &design, const String &caption);
    TMemo *AddMemo(const TControlDesign &design, TColor color);

private:
    friend class FormWindow;
    void HandleCloseRequest(bool &accepted);
    void HandleKey(const String &text, bool &handled);
    void Exposed() { exposed_ = true; }
    // Tells the controls that the window became active.
    void Activated();
    // Returns the monitor the form was moved onto, or a null rectangle.
    QRect MoveOntoActiveMonitor();
    void KeepInsideRightAndBottom(const QRect &monitor);
    // The frame the window manager puts around the client area (see
    // FormBounds.cpp).
    QMargins Frame() const;
    void ScaleToScreen();
    void FitToControls();
    void ApplyClientSize();
    void ApplyPendingOuterSize();
    void ShowWindow();
    void SetFontHeight(int height);
    void UpdateAccessibleNames();

    String name_;
    String caption_;
    TFormDesign design_;
    FormWindow *window_;
    std::vector<TControl *> controls_;
    int textHeight_;
    int clientWidth_;
    int clientHeight_;
    // Bounds asked for before the window has been shown once: the frame's
    // size is only known then.
    int left_, top_, width_, height_;
    int fontHeight_;
    bool shownOnce_ = false;
    bool exposed_ = false;
    // An outer size was set for a form that is not fitted to its controls;
    // it is turned into a client size whenever the frame's size changes.
    bool outerSizeRequested_ = false;
    int appliedFrameWidth_ = -1;
    int appliedFrameHeight_ = -1;
};

// a * b / c, rounded half away from zero, without overflow.
int MulDiv(int a, int b, int c);
