#pragma once
// The base of the controls that a form's design places on it.
#include "Graphics.h"
#include "System.h"

#include <functional>

class QFont;
class QWidget;
class TForm;

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler: the design binds it to one of the form's methods.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// A control's place and font in its design, in pixels at the design density.
struct TControlDesign {
    const char *Name;
    int Left;
    int Top;
    int Width;
    int Height;
    int TabOrder;
    TFontDesign Font;
};

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl &) = delete;
    TControl &operator=(const TControl &) = delete;

    const String &Name() const { return name_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);
    // The font the control draws its text in.
    QFont Font() const;

    // The control's widget; a control that makes its widget only when it is
    // needed makes it now.
    virtual QWidget *widget() { return widget_; }

    // What the form tells each of its controls.
    // The form's window is about to appear.
    virtual void FormShowing() {}
    // The form's window became the active one.
    virtual void FormActivated() {}
    // The form's title, or its designed caption while the title is empty:
    // what assistive technology calls the window.
    virtual void FormTitled(const String &) {}
    // `key` (case-folded) was typed in the form; true when the control took
    // it as its accelerator.
    virtual bool Accelerate(QChar) { return false; }
    // The program ends: what the next start will measure is measured now.
    virtual void KeepMeasuresForNextStart() {}

protected:
    // `widget` may be null for a control that makes its widget later; it
    // then gives it its name, bounds and font with AdoptWidget.
    TControl(TForm *owner, const TControlDesign &design, QWidget *widget);
    void AdoptWidget(QWidget *widget);

    TForm *owner_;
    String name_;
    String fontName_;
    int fontHeight_;
    QWidget *widget_;

private:
    int left_, top_, width_, height_;
};
