#pragma once
// The designs' colours and fonts as the toolkit draws them.
#include "Graphics.h"

class QColor;
class QFont;
class QPalette;

// The colour on the screen, with system colours taken from `palette`.
QColor ColorToQColor(TColor color, const QPalette &palette);

// The font for `name` at `pixelHeight` pixels, with the design's Japanese
// face names mapped to the substitutes installed here.
QFont MakeFont(const String &name, int pixelHeight);

// Registers the substitutes for the design's Japanese face names.
void RegisterFontSubstitutes();
