#pragma once
// Colours and fonts as the window designs give them.
#include "System.h"
#include <cstdint>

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

// A font as a design gives it. A negative height is the character height in
// pixels (without internal leading), as the designs use throughout.
struct TFontDesign {
    const char *Name;
    int Height;
    TColor Color;
};
