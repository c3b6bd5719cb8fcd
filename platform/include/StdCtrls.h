#pragma once
// Push buttons.
#include "Controls.h"

class ButtonWidget;

class TButton : public TControl {
public:
    TButton(TForm *owner, const TControlDesign &design, const String &caption);

    const String &Caption() const { return caption_; }
    // A single '&' underlines the character after it, which then clicks the
    // button when typed in its window; "&&" shows one '&'. A caption wider
    // than the button is drawn centred on one line and cut at both ends.
    void SetCaption(const String &caption);

    // What a screen reader announces while the caption is empty, so that no
    // button is nameless.
    void SetAccessibleFallbackName(const String &name);

    // The character that clicks the button, folded for comparison, or a null
    // character when the caption has none.
    QChar Accelerator() const;
    // Clicks the button when `key` is its accelerator.
    bool Accelerate(QChar key) override;

    // Clicks the button as the user would.
    void Click();

    TNotifyEvent OnClick;

private:
    void UpdateAccessibleName();
    ButtonWidget *button_;
    String caption_;
    String fallbackName_;
};

// The caption as drawn: ampersand markers removed, "&&" shown as "&".
String StripAccelerators(const String &caption);
