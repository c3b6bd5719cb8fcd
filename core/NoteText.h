#pragma once
// The text of one note, without any widget: what a memo shows and edits, and
// what the memo files are loaded into and saved from.
//
// It holds the text with CR LF between lines, or, for a note read as valid
// UTF-8 and not needed whole yet, the bytes it decodes from: the start of a
// large note (its first line) is needed long before the rest, and often the
// rest never is.
#include "CodePage.h"
#include "MemoText.h"

#include <functional>
#include <memory>

class NoteText {
public:
    // Text longer than this, in characters, is refused.
    static constexpr long long Capacity = MemoCapacity;

    // Empty, in the system's code page.
    NoteText();

    // The whole text; bytes not decoded yet are decoded now.
    const String &Text();
    // The text's length, known without decoding it.
    qsizetype Length() const;
    bool IsEmpty() const { return Length() == 0; }
    // At least the first `count` characters, or the whole text when shorter,
    // made without decoding the rest.
    String Start(qsizetype count) const;

    // Replaces the text. False, with the old text kept, when the new one
    // exceeds Capacity.
    [[nodiscard]] bool SetText(String text);
    // Replaces the text with what `reading` holds, decoded or not, and takes
    // its code page. False, with nothing changed, when it exceeds Capacity.
    [[nodiscard]] bool SetReading(MemoReading reading);
    // A note whose file was there but could not be read (too large, not
    // readable): what it holds stands for nothing on disk, so that saving
    // it would destroy what could not be read. Until a load succeeds it is
    // not saved and takes no typing.
    bool LoadRefused() const { return loadRefused_; }
    void SetLoadRefused(bool refused);

    // What changed: the text (SetText, SetReading) or the load's refusal.
    enum class Change { Text, LoadRefusal };
    // Called after each change, so that a view can show the note as it now
    // is.
    std::function<void(Change)> OnChanged;

    // The code page the text came from, so that saving writes it back alike.
    const TCodePage &CodePage() const { return codePage_; }
    void SetCodePage(const TCodePage &codePage) { codePage_ = codePage; }

    // For a view that edits the text in a widget of its own: the text taken
    // out, so that its storage can be reused for the edited text, which is
    // then handed back. Neither calls OnChanged.
    String ReleaseText();
    void TakeEdited(String text);

private:
    String text_;
    std::shared_ptr<const RawBytes> undecoded_; // valid UTF-8, while set
    qsizetype undecodedLength_ = 0;
    TCodePage codePage_;
    bool loadRefused_ = false;
};
