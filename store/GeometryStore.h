#pragma once
// The position and size of every window, kept in the settings file beside
// the executable (its path with the extension ".ini"), one section a window.
#include "System.h"

class TForm;

// The settings file's path, worked out afresh from the executable's path.
String SettingsFileName();

// Applies the stored Left, Top, Width and Height of `section` to `form`; a
// value that is missing, not a number or -1 leaves the designed value.
void RestoreGeometry(TForm *form, const String &section);

// Writes the form's Left, Top, Width and Height, in this order, under
// `section`; a form whose outer bounds are not known yet (TForm::BoundsKnown)
// writes nothing.
// Throws EIniFileException when the settings file refuses a write.
void SaveGeometry(TForm *form, const String &section);
