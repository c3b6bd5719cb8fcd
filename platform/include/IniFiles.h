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
