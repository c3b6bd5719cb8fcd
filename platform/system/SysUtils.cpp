#include "SysUtils.h"

#include "ExecutablePath.h"
#include "FileAccess.h"

#include <QFile>

#include <climits>
#include <unistd.h>

namespace {
String moduleFileNameOverride;
}

bool FileExists(const String &fileName)
{
    return IsExistingNonDirectory(fileName);
}

String ParamStr(int index)
{
    if (index != 0)
        return String();
    if (!moduleFileNameOverride.isEmpty())
        return moduleFileNameOverride;
    return QFile::decodeName(RunningExecutablePath());
}

QByteArray RunningExecutablePath()
{
    // Worked out afresh each time: the executable's own path as the kernel
    // reports it.
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return QByteArray();
    return QByteArray(buffer, int(length));
}

String ChangeFileExt(const String &fileName, const String &extension)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return fileName.left(dot) + extension;
    return fileName + extension;
}

void SetModuleFileNameForTesting(const String &path)
{
    moduleFileNameOverride = path;
}

String ExpandFileName(const String &fileName)
{
    if (fileName.startsWith(QLatin1Char('/')))
        return fileName;
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return fileName;
    return QFile::decodeName(buffer) + QLatin1Char('/') + fileName;
}
