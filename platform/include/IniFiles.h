#pragma once
// The settings-file accessor. Created for one restore or one save and
// released at the end of the handler. The file is read once, when the first
// value is asked for, and what it held then answers every read of the
// accessor. Writes are collected and reach the file together when the
// accessor is released (UpdateFile): one new file put in the old one's
// place, however many values were written. In a folder that the user may
// not write, a copy of the user's own stands in for the file (see
// ProfileFilesOf in PrivateProfile.h). A settings file of more than
// SettingsFileByteLimit bytes is neither read (every value reads as not
// set, which is said on standard error) nor written.
#include "System.h"

#include <memory>

class TIniFile {
public:
    explicit TIniFile(const String &fileName);
    // Writes what UpdateFile has not written yet; a failure then can only be
    // said on standard error, so a handler releases the accessor with
    // UpdateFile, which raises it.
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const String &FileName() const { return fileName_; }

    // The key's value read as an integer (see StrToIntDef), or `defaultValue`.
    int ReadInteger(const String &section, const String &ident, int defaultValue);
    // Sets the value, as decimal text, when the accessor is released.
    void WriteInteger(const String &section, const String &ident, int value);
    // Writes every value set since the last call to the file, in one step.
    // Throws EIniFileException, naming the file, when the file refuses them;
    // the file then keeps every byte it had, and the values are dropped.
    void UpdateFile();

private:
    struct State;
    String fileName_;
    std::unique_ptr<State> state_;
};
