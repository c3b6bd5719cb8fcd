/*
 * Holds a note either as finished text or as UTF-8 bytes still to be decoded; while undecoded_ is
 * set, text_ is empty. Text() makes the switch once, and Length() and Start() answer from
 * whichever form is held. Whatever puts new text in must also reset undecoded_, or the old bytes
 * would hide it.
 */
#include "NoteText.h"

#include <utility>

NoteText::NoteText() : codePage_(TCodePage::System()) {}

const String &NoteText::Text()
{
    if (undecoded_) {
        text_ = DecodeValidUtf8Memo(*undecoded_);
        undecoded_.reset();
    }
    return text_;
}

qsizetype NoteText::Length() const
{
    return undecoded_ ? undecodedLength_ : text_.size();
}

String NoteText::Start(qsizetype count) const
{
    if (undecoded_)
        return ValidUtf8MemoStart(*undecoded_, count);
    return text_.left(count);
}

bool NoteText::SetText(String text)
{
    if (text.size() > Capacity)
        return false;
    text_ = std::move(text);
    undecoded_.reset();
    if (OnChanged)
        OnChanged(Change::Text);
    return true;
}

bool NoteText::SetReading(MemoReading reading)
{
    const qsizetype length = reading.bytes ? reading.length : reading.content.text.size();
    if (length > Capacity)
        return false;
    if (reading.bytes) {
        text_.clear();
        undecoded_ = std::move(reading.bytes);
        undecodedLength_ = reading.length;
    } else {
        text_ = std::move(reading.content.text);
        undecoded_.reset();
    }
    codePage_ = reading.content.codePage;
    if (OnChanged)
        OnChanged(Change::Text);
    return true;
}

void NoteText::SetLoadRefused(bool refused)
{
    if (refused == loadRefused_)
        return;
    loadRefused_ = refused;
    if (OnChanged)
        OnChanged(Change::LoadRefusal);
}

String NoteText::ReleaseText()
{
    // Decoding comes first, since text_ would otherwise be handed out empty. Afterwards the note
    // counts as empty until TakeEdited().
    Text();
    return std::exchange(text_, String());
}

void NoteText::TakeEdited(String text)
{
    text_ = std::move(text);
    undecoded_.reset();
}
