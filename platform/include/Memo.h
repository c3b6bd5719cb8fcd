#pragma once
// The multi-line text control of the memo windows. It shows and edits a note
// (NoteText), and makes its text widget only when its window is first shown:
// filling a text widget is the costly part of loading a large note, and the
// note must be readable (its first line, its line count, its saving) long
// before.
#include "Controls.h"
#include "NoteText.h"

class MemoEdit;
class TMemo;
struct MemoLineLayout;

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

private:
    TMemo *memo_;
};

// The memo's text as it was at one moment: taken on the main thread at the
// cost of one copy of the widget's text, and made into the memo's text,
// CR LF between lines, on any thread, later.
class TMemoSnapshot {
public:
    String Text() const;

private:
    friend class TMemo;
    String text_;
    bool raw_ = false; // text_ is the widget's, with its paragraph ends
};

class TMemo : public TControl {
public:
    TMemo(TForm *owner, const TControlDesign &design, TColor color);
    ~TMemo() override;

    TMemoLines *const Lines;

    // The note the memo shows, with every edit made in the memo so far.
    NoteText &Note();
    // The whole text, CR LF between lines.
    String Text();
    // The code page the note is saved in, known without the widget's edits.
    const TCodePage &CodePage() const { return note_.CodePage(); }
    // The text as it is now, for another thread to make (see TMemoSnapshot):
    // it costs this thread less than Text, and leaves the widget's edits
    // where they are.
    TMemoSnapshot Snapshot();
    // Replaces the whole text; throws EMemoCapacityError (naming `source`)
    // when it exceeds the note's capacity, and then keeps the old text.
    void SetText(const String &text, const String &source = String());

    // True once the text has been edited in the memo, until told otherwise:
    // loading and saving the note's file clear it, and text put in as the
    // user's own unsaved text sets it. Replacing the text (SetText, or
    // through the note) leaves it as it is.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Called after every change of the text: each edit in the memo, and
    // each time the whole text is replaced. Filling the widget with the
    // note's text is no change.
    TNotifyEvent OnChange;

    // Gives the memo the keyboard focus.
    void SetFocus();

    // The memo's text widget, made when it is first needed: a memo whose
    // window has never been shown has none, so the start-up makes no text
    // widget for notes nobody opens.
    QWidget *widget() override;
    bool IsFilled() const { return filled_; }

    // The width of the sunken frame around the text, in pixels.
    static constexpr int FrameWidth = 2;

    // The first displayed line of the text (see TMemoLines::Strings).
    String FirstDisplayedLine() const;
    // The width, in pixels, at which the text is wrapped.
    int WrapWidth() const;
    // How the memo's widget lays out a paragraph (see MemoLayout.h).
    MemoLineLayout TextLayout() const;

    void FormShowing() override;
    void FormActivated() override;
    void FormTitled(const String &name) override;
    void KeepMeasuresForNextStart() override;

private:
    friend class MemoEdit;
    void WidgetEdited();
    MemoEdit *Edit();
    void Fill();
    void ShowReplacedText();
    void ShowLoadRefusal();
    void Changed();

    NoteText note_;
    MemoEdit *edit_ = nullptr;
    TColor color_;
    TColor textColor_;
    String accessibleName_;
    bool edited_ = false; // the widget holds edits not yet in note_
    bool modified_ = false;
    bool filled_ = false;
    bool filling_ = false;
};
