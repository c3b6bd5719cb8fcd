#include "PrivateProfile.h"

#include "FileAccess.h"
#include "IniText.h"

RawBytes GetPrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &defaultValue,
                                 const String &path)
{
    RawBytes ini;
    if (ReadWholeFile(path, ini, nullptr) != ReadStatus::Ok)
        return defaultValue;
    std::optional<RawBytes> value = IniText::FindValue(ini, section, key);
    return value ? *value : defaultValue;
}

bool WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes, const String &path, String *reason)
{
    // A missing file is written from nothing. One that exists but cannot be
    // read is not written either: that would lose all its other lines.
    RawBytes ini;
    String readReason;
    if (ReadWholeFile(path, ini, &readReason) == ReadStatus::Failed) {
        if (reason)
            *reason = readReason;
        return false;
    }
    for (const ProfileWrite &write : writes)
        ini = IniText::SetValue(ini, write.section, write.key, write.value);
    return WriteWholeFileSafely(path, ini, reason) == WriteStatus::Ok;
}

bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &value, const String &path,
                               String *reason)
{
    return WritePrivateProfileStrings({{section, key, value}}, path, reason);
}
