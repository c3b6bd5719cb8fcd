#pragma once
// The plain message box.
#include "System.h"

// Shows `text` in a modal box captioned with the application title, with a
// single OK button and no icon, centred on the screen, and waits until the
// user dismisses it (OK, Enter, Esc or the close button).
void ShowMessage(const String &text);

// The error box: the application title, the error icon, one OK button, and
// the message followed by "." unless it is empty or ends in a character at or
// below '.'.
void ShowErrorBox(const String &message);
String ErrorBoxText(const String &message);
