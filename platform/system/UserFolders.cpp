#include "UserFolders.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

QByteArray UserBaseFolder(const char *variable, const char *fallback)
{
    const QByteArray value = qgetenv(variable);
    if (value.startsWith('/'))
        return value;
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QByteArray() : home + '/' + fallback;
}

void MakeUserFolder(const QByteArray &folder)
{
    QDir().mkpath(QFile::decodeName(folder.left(folder.lastIndexOf('/'))));
    ::mkdir(folder.constData(), 0700);
}
