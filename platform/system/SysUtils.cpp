/*
 * Tells where the program's executable is and does small work on file names. The path comes from
 * /proc/self/exe and is kept from the first successful reading on, so replacing the file later
 * does not change the answer. RememberStartedExecutablePath therefore belongs early in the start;
 * ParamStr gives the kept path unless an override is set.
 */
#include "SysUtils.h"

#include "ExecutablePath.h"
#include "FileAccess.h"
#include "FileHelpers.h"

#include <QFile>

#include <climits>
#include <unistd.h>

namespace {

String moduleFileNameOverride;

constexpr char DeletedSuffix[] = " (deleted)";

QByteArray pathAtStart()
{
    QByteArray path = RunningExecutablePath();
    // Replaced already between the start and here: the kernel's suffix goes,
    // unless the running file really has that name.
    struct stat running;
    struct stat named;
    // "/opt/app (deleted)" loses its last 10 characters and becomes "/opt/app".
    if (path.endsWith(DeletedSuffix) && ::stat("/proc/self/exe", &running) == 0
        && !(::stat(path.constData(), &named) == 0 && sameFile(running, named)))
        path.chop(int(sizeof DeletedSuffix - 1));
    return path;
}

QByteArray &startedAs()
{
    static QByteArray path;
    return path;
}

} // namespace

void RememberStartedExecutablePath()
{
    // A failed reading leaves the path empty, and the next call tries again.
    if (startedAs().isEmpty())
        startedAs() = pathAtStart();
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
    return QFile::decodeName(StartedExecutablePath());
}

QByteArray StartedExecutablePath()
{
    RememberStartedExecutablePath();
    return startedAs();
}

QByteArray RunningExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return QByteArray();
    // readlink adds no terminating zero, so the length has to be passed on.
    return QByteArray(buffer, int(length));
}

String ChangeFileExt(const String &fileName, const String &extension)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder's name does not count: with ".ini", "/a.b/notes" becomes "/a.b/notes.ini",
    // and "notes.txt" becomes "notes.ini".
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
