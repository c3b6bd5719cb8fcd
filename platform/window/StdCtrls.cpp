/*
 * Keeps a button's caption and fallback name, and derives from them the widget's text, its
 * accelerator key and its accessible name. A matching key passed to Accelerate and a mouse click
 * both end in the widget's clicked signal, which runs OnClick through Application->Deliver.
 */
#include "StdCtrls.h"

#include "Application.h"
#include "ButtonWidget.h"
#include "FormWindow.h"
#include "Forms.h"

TButton::TButton(TForm *owner, const TControlDesign &design, const String &caption)
    : TControl(owner, design, new ButtonWidget(owner->window())), button_(static_cast<ButtonWidget *>(widget_))
{
    button_->setFocusPolicy(Qt::StrongFocus);
    button_->setAutoDefault(false);
    SetFontHeight(design.Font.Height);
    QObject::connect(button_, &QPushButton::clicked, [this] {
        // Looked up at each click, so a handler may be assigned after construction.
        if (OnClick)
            Application->Deliver([this] { OnClick(this); });
    });
    SetCaption(caption);
}

void TButton::SetCaption(const String &caption)
{
    caption_ = caption;
    // Has to come before the shortcut is cleared, because setText installs one from the caption's
    // ampersand.
    button_->setText(caption);
    // The window clicks the button for its accelerator itself, with or
    // without Alt, so the toolkit's own Alt-only shortcut is dropped.
    button_->setShortcut(QKeySequence());
    UpdateAccessibleName();
}

void TButton::SetAccessibleFallbackName(const String &name)
{
    fallbackName_ = name;
    UpdateAccessibleName();
}

void TButton::UpdateAccessibleName()
{
    const String shown = StripAccelerators(caption_);
    button_->setAccessibleName(shown.isEmpty() ? fallbackName_ : shown);
}

QChar TButton::Accelerator() const
{
    for (int i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_.at(i) != QLatin1Char('&'))
            continue;
        if (caption_.at(i + 1) == QLatin1Char('&')) {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        return caption_.mid(i + 1, 1).toCaseFolded().at(0);
    }
    return QChar();
}

// `key` must arrive case-folded, as only the caption's character is folded here: "&Save" matches
// 's' but not 'S'.
bool TButton::Accelerate(QChar key)
{
    const QChar accelerator = Accelerator();
    if (accelerator.isNull() || accelerator != key)
        return false;
    Click();
    return true;
}

void TButton::Click()
{
    button_->click();
}

String StripAccelerators(const String &caption)
{
    String out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // "Save && &Exit" becomes "Save & Exit"; a lone ampersand at the end is dropped.
            if (i + 1 < caption.size())
                out += caption.at(++i);
            continue;
        }
        out += caption.at(i);
    }
    return out;
}
