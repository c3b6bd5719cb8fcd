#pragma once
// The integer rule of the settings file.
#include "System.h"

// The text as an integer: optional leading spaces, then an optional sign with
// decimal digits, or one of "$", "x", "X", "0x", "0X" with hexadecimal digits
// (taken as a 32-bit pattern); nothing may follow. Anything else, or a number
// out of range, gives `defaultValue`.
int StrToIntDef(const RawBytes &text, int defaultValue);
