#pragma once
// The multi-line text control of the memo windows.
//
// The memo keeps its text itself, with CR LF between lines as the memo files
// do, and fills its widget only when the widget is first shown: filling a
// text widget is the costly part of loading a large note, and the note must
// be readable (its first line, its line count, its saving) long before.
#include "CodePage.h"
#include "Controls.h"
#include "DeferredText.h"

#include <QFont>
#include <QTextOption>

#include <functional>
#include <optional>

class MemoEdit;
class TMemo;

class TMemoLines {
public:
    explicit TMemoLines(TMemo *memo) : memo_(memo) {}
    // The number of lines, not counting an empty last line: 0 exactly when
    // the memo is empty.
    int Count() const;
    // The line at `index` as the memo displays it: words wrap at the memo's
    // width, so line 0 is the first displayed line of the first paragraph,
    // without line-break characters and at most 4096 bytes in the memo's
    // code page.
    String Strings(int index) const;
    String operator[](int index) const { return Strings(index); }

private:
    TMemo *memo_;
};

class TMemo : public TControl {
public:
    // Text longer than this (in characters) is refused as too large.
    static constexpr long long Capacity = 64ll * 1024 * 1024;

    TMemo(TForm *owner, const TControlDesign &design, TColor color);
    ~TMemo() override;

    TMemoLines *const Lines;

    // The whole text, CR LF between lines.
    String Text() const;
    // Replaces the whole text; throws EMemoCapacityError (naming `source`)
    // when it exceeds Capacity, and then keeps the old text.
    void SetText(const String &text, const String &source = String());
    // The same with a text that is made when it is first needed.
    void SetDeferredText(TDeferredText text, const String &source = String());

    // The code page the text came from, so that saving writes it back alike.
    TCodePage CodePage() const { return codePage_; }
    void SetCodePage(const TCodePage &codePage) { codePage_ = codePage; }

    TColor Color() const { return color_; }

    // Gives the memo the keyboard focus.
    void SetFocus();

    // The memo's text widget, made when it is first needed: a memo whose
    // window has never been shown has none, so the start-up makes no text
    // widget for notes nobody opens.
    QWidget *widget() const override;
    // The name assistive technology gives the memo.
    void SetAccessibleName(const String &name);

    // The width of the sunken frame around the text, in pixels.
    static constexpr int FrameWidth = 2;

    // Called by the form before its window appears.
    void EnsureFilled();
    bool IsFilled() const { return filled_; }

    // The first displayed line of the text (see TMemoLines::Strings).
    String FirstDisplayedLine() const;
    // The width, in pixels, at which the text is wrapped.
    int WrapWidth() const;
    // How the memo's widget lays out a paragraph: the document's font and
    // text option, and the width a line gets, which is the text area's less
    // the document's margin on both sides. Worked out without making the
    // widget while the memo has none.
    struct LineLayout {
        QFont font;
        QTextOption option;
        qreal lineWidth;
    };
    LineLayout TextLayout() const;

private:
    friend class MemoEdit;
    void WidgetEdited();
    MemoEdit *Edit() const;

    mutable MemoEdit *edit_ = nullptr;
    TColor color_;
    TColor textColor_;
    String accessibleName_;
    mutable String text_;
    mutable std::optional<TDeferredText> deferred_;  // the text, while it is not made yet
    mutable bool textStale_ = false;  // the widget holds edits not yet in text_
    bool filled_ = false;
    bool filling_ = false;
    TCodePage codePage_;
};
