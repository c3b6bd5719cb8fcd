#include "PrivateProfile.h"

#include "FileAccess.h"
#include "IniText.h"

RawBytes GetPrivateProfileString(const RawBytes &section, const RawBytes &key,
                                 const RawBytes &defaultValue, const String &path)
{
    RawBytes ini;
    if (ReadWholeFile(path, ini, nullptr) != ReadStatus::Ok)
        return defaultValue;
    std::optional<RawBytes> value = IniText::FindValue(ini, section, key);
    return value ? *value : defaultValue;
}

bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key,
                               const RawBytes &value, const String &path, String *reason)
{
    RawBytes ini;
    // A file that exists but cannot be read is not written either: writing
    // it from nothing would lose all its other lines.
    const ReadStatus read = ReadWholeFile(path, ini, reason);
    if (read == ReadStatus::Failed)
        return false;
    if (read == ReadStatus::Missing)
        ini.clear();
    return WriteWholeFileSafely(path, IniText::SetValue(ini, section, key, value), reason) == WriteStatus::Ok;
}

bool FlushPrivateProfile(const String &)
{
    return true;
}
