#include "IniFiles.h"

#include "Exceptions.h"
#include "IntText.h"
#include "PrivateProfile.h"
#include "SysUtils.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

RawBytes bytesOf(const String &name)
{
    return name.toLatin1().toStdString();
}

} // namespace

TIniFile::TIniFile(const String &fileName)
    : fileName_(fileName), pending_(std::make_unique<std::vector<ProfileWrite>>())
{
}

TIniFile::~TIniFile()
{
    if (pending_->empty())
        return;
    try {
        UpdateFile();
    } catch (const EIniFileException &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

int TIniFile::ReadInteger(const String &section, const String &ident, int defaultValue) const
{
    return StrToIntDef(
        GetPrivateProfileString(bytesOf(section), bytesOf(ident), RawBytes(), ProfileFilesOf(fileName_).read),
        defaultValue);
}

void TIniFile::WriteInteger(const String &section, const String &ident, int value)
{
    pending_->push_back({bytesOf(section), bytesOf(ident), std::to_string(value)});
}

void TIniFile::UpdateFile()
{
    if (pending_->empty())
        return;
    const std::vector<ProfileWrite> writes = std::exchange(*pending_, {});
    // The file that refused the values is the one named: the user's own
    // copy when the writes go there.
    const ProfileFiles files = ProfileFilesOf(fileName_);
    String reason;
    if (!WritePrivateProfileStrings(writes, files, &reason))
        throw EIniFileException(ExpandFileName(files.write), reason);
}
