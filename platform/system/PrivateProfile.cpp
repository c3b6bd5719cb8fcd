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
    // A missing file is written from nothing. One that exists but cannot be
    // read is not written either: that would lose all its other lines.
    RawBytes ini;
    String readReason;
    if (ReadWholeFile(path, ini, &readReason) == ReadStatus::Failed) {
        if (reason)
            *reason = readReason;
        return false;
    }
    return WriteWholeFileSafely(path, IniText::SetValue(ini, section, key, value), reason) == WriteStatus::Ok;
}

bool FlushPrivateProfile(const String &)
{
    return true;
}
