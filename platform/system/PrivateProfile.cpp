#include "PrivateProfile.h"

#include "FileAccess.h"
#include "FileHelpers.h"
#include "IniText.h"
#include "UserFolders.h"

#include <QFile>

#include <fcntl.h>

namespace {

bool mayWrite(const QByteArray &path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

} // namespace

// Decided here, beneath the settings accessor, as the original platform
// redirected such writes beneath its profile functions: the program goes on
// naming one settings file, beside the executable, wherever it is installed,
// and a folder closed to the user no longer keeps its windows from closing.
// A read-only settings file in a folder the user may write is no install of
// that kind: its writes are refused, as they always were.
ProfileFiles ProfileFilesOf(const String &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (mayWrite(folderOf(name), W_OK | X_OK) || mayWrite(name, W_OK))
        return {path, path, false};
    const QByteArray config = UserBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.isEmpty())
        return {path, path, false};
    const QByteArray own = config + "/memobar/" + nameOf(name);
    const String ownPath = QFile::decodeName(own);
    return {::access(own.constData(), F_OK) == 0 ? ownPath : path, ownPath, true};
}

ReadStatus ReadProfileFile(const String &path, RawBytes &ini, String *reason)
{
    const ReadStatus status = ReadWholeFile(path, ini, reason, SettingsFileByteLimit);
    if (status == ReadStatus::TooLarge)
        setReason(reason, EFBIG);
    return status;
}

RawBytes GetPrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &defaultValue,
                                 const String &path)
{
    RawBytes ini;
    if (ReadProfileFile(path, ini, nullptr) != ReadStatus::Ok)
        return defaultValue;
    std::optional<RawBytes> value = IniText::FindValue(ini, section, key);
    return value ? *value : defaultValue;
}

bool WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes, const ProfileFiles &files, String *reason)
{
    // A missing file is written from nothing. One that exists but cannot be
    // read, or is too large to be read, is not written either: that would
    // lose all its other lines. The user's own copy of a file the user may
    // not read starts from nothing: the user never had those lines.
    RawBytes ini;
    String readReason;
    const bool copying = files.read != files.write;
    const ReadStatus read = ReadProfileFile(files.read, ini, &readReason);
    if ((read == ReadStatus::Failed || read == ReadStatus::TooLarge) && !copying) {
        if (reason)
            *reason = readReason;
        return false;
    }
    for (const ProfileWrite &write : writes)
        ini = IniText::SetValue(ini, write.section, write.key, write.value);
    if (files.ownCopy)
        MakeUserFolder(folderOf(QFile::encodeName(files.write)));
    return WriteWholeFileSafely(files.write, ini, reason) == WriteStatus::Ok;
}

bool WritePrivateProfileString(const RawBytes &section, const RawBytes &key, const RawBytes &value, const String &path,
                               String *reason)
{
    return WritePrivateProfileStrings({{section, key, value}}, {path, path, false}, reason);
}
