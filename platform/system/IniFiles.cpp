#include "IniFiles.h"

#include "Exceptions.h"
#include "PrivateProfile.h"
#include "IntText.h"
#include "SysUtils.h"

#include <string>

namespace {

RawBytes bytesOf(const String &name)
{
    return name.toLatin1().toStdString();
}

} // namespace

TIniFile::TIniFile(const String &fileName) : fileName_(fileName) {}

TIniFile::~TIniFile()
{
    // As on the original platform, a failed flush is not reported.
    FlushPrivateProfile(fileName_);
}

int TIniFile::ReadInteger(const String &section, const String &ident, int defaultValue) const
{
    return StrToIntDef(GetPrivateProfileString(bytesOf(section), bytesOf(ident), RawBytes(), fileName_),
                       defaultValue);
}

void TIniFile::WriteInteger(const String &section, const String &ident, int value)
{
    String reason;
    if (!WritePrivateProfileString(bytesOf(section), bytesOf(ident), std::to_string(value), fileName_, &reason))
        throw EIniFileException(ExpandFileName(fileName_), reason);
}
