#pragma once
// Colours and fonts as the window designs give them.
#include "System.h"
#include <cstdint>

class QColor;
class QFont;
class QPalette;

// A colour as the designs write it: $00BBGGRR for a fixed colour, or one of
// the system colours below, which follow the running desktop style.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0xFF000000u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor cl3DLight = clSystemColor | 22u;
constexpr TColor clMoneyGreen = 0x00C0DCC0u;
constexpr TColor clCream = 0x00F0FBFFu;
constexpr TColor clSkyBlue = 0x00F0CAA6u;
constexpr TColor clMedGray = 0x00A4A0A0u;

// The colour on the screen, with system colours taken from `palette`.
QColor ColorToQColor(TColor color, const QPalette &palette);

// A font as a design gives it. A negative height is the character height in
// pixels (without internal leading), as the designs use throughout.
struct TFontDesign {
    const char *Name;
    int Height;
    TColor Color;
};

// The font for `name` at `pixelHeight` pixels, with the design's Japanese
// face names mapped to the substitutes installed here.
QFont MakeFont(const String &name, int pixelHeight);

// Registers the substitutes for the design's Japanese face names.
void RegisterFontSubstitutes();
