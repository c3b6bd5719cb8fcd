#pragma once
// The settings-file accessor. Created for one restore or one save and released
// at the end of the handler; releasing it flushes the file.
#include "System.h"

class TIniFile {
public:
    explicit TIniFile(const String &fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const String &FileName() const { return fileName_; }

    // The key's value read as an integer (see StrToIntDef), or `defaultValue`.
    int ReadInteger(const String &section, const String &ident, int defaultValue) const;
    // Writes the value as decimal text; throws EIniFileException when refused.
    void WriteInteger(const String &section, const String &ident, int value);

private:
    String fileName_;
};

// The text as an integer: optional leading spaces, then an optional sign with
// decimal digits, or one of "$", "x", "X", "0x", "0X" with hexadecimal digits
// (taken as a 32-bit pattern); nothing may follow. Anything else, or a number
// out of range, gives `defaultValue`.
int StrToIntDef(const RawBytes &text, int defaultValue);
