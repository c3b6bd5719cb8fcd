#pragma once
// The plain message box, the question box and the error box.
#include "System.h"

// Shows `text` in a modal box captioned with the application title, with a
// single OK button and no icon, centred on the screen, and waits until the
// user dismisses it (OK, Enter, Esc or the close button).
void ShowMessage(const String &text);

// Tells the user `text` as ShowMessage does; while the session ends, when
// nobody is there to answer a box, it goes to standard error instead.
void ShowNotice(const String &text);

// The answer to AskYesNo. None when the box went away unanswered, as it does
// when the session ends while it waits.
enum class Answer { Yes, No, None };

// Asks `text` in a modal box captioned with the application title, with the
// buttons はい (Yes) and いいえ (No) and no icon, centred on the screen, and
// waits for the answer. Enter answers Yes, the default; Esc and the close
// button answer No.
[[nodiscard]] Answer AskYesNo(const String &text);

// The error box: the application title, the error icon, one OK button, and
// the message followed by "." unless it is empty or ends in a character at or
// below '.'.
void ShowErrorBox(const String &message);
String ErrorBoxText(const String &message);
