// What the remembered text measures depend on, and reading it back.
#include "MeasuresRecord.h"

#include "ExecutablePath.h"
#include "FileAccess.h"
#include "FileHelpers.h"
#include "FolderFiles.h"
#include "UserFolders.h"
#include "X11Window.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <sys/stat.h>

namespace {

constexpr char Header[] = "memobar text measures 1";

// A file larger than this is no file of ours.
constexpr size_t MaxFileSize = 1024 * 1024;

// The environment variables that change which fonts are picked, or how text
// is scaled and rendered.
const char *const FontEnvironment[] = {
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_FONT_DPI",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_USE_PHYSICAL_DPI",
    "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_QPA_PLATFORM",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "FC_LANG",
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_CTYPE",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
};

// The libraries that choose, shape and measure text: a new version of any
// of them may measure differently.
const char *const MeasuringLibraries[] = {
    "libQt6Core.so", "libQt6Gui.so", "libfreetype.so", "libharfbuzz.so", "libfontconfig.so",
};

QByteArray hexDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QByteArray environmentLine()
{
    QByteArray line = "e";
    // Read through the toolkit, which guards the environment against its own
    // changes from other threads.
    for (const char *name : FontEnvironment) {
        line += ' ';
        line += name;
        line += qEnvironmentVariableIsSet(name) ? "=" + qgetenv(name).toPercentEncoding() : QByteArray("-");
    }
    return line;
}

// The state of the file system entry at `path`, "-" when there is none.
QByteArray stampOf(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return "-";
    return QByteArray::number((qulonglong)info.st_ino) + ':' + QByteArray::number((qlonglong)info.st_size) + ':'
        + QByteArray::number((qlonglong)info.st_mtim.tv_sec) + '.' + QByteArray::number(info.st_mtim.tv_nsec) + ':'
        + QByteArray::number((qlonglong)info.st_ctim.tv_sec) + '.' + QByteArray::number(info.st_ctim.tv_nsec);
}

QByteArray statLine(const QByteArray &path)
{
    return "s " + stampOf(path) + ' ' + path;
}

int addMeasuringLibrary(struct dl_phdr_info *info, size_t, void *data)
{
    auto *paths = static_cast<QList<QByteArray> *>(data);
    const char *name = info->dlpi_name;
    if (!name || !*name)
        return 0;
    const char *base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    for (const char *library : MeasuringLibraries) {
        if (std::strncmp(base, library, std::strlen(library)) == 0)
            paths->append(QByteArray(name));
    }
    return 0;
}

// Where a user's own font configuration and fonts may appear, whether they
// are there now or not.
QList<QByteArray> userFontPaths()
{
    QList<QByteArray> paths;
    const QByteArray config = UserBaseFolder("XDG_CONFIG_HOME", ".config");
    const QByteArray data = UserBaseFolder("XDG_DATA_HOME", ".local/share");
    const QByteArray home = qgetenv("HOME");
    if (!config.isEmpty())
        paths << config + "/fontconfig" << config + "/fontconfig/fonts.conf" << config + "/fontconfig/conf.d";
    if (!data.isEmpty())
        paths << data + "/fonts";
    if (!home.isEmpty())
        paths << home + "/.fonts" << home + "/.fonts.conf" << home + "/.fonts.conf.d";
    paths << "/etc/fonts"
          << "/etc/fonts/fonts.conf"
          << "/etc/fonts/conf.d"
          << "/etc/fonts/local.conf";
    return paths;
}

void addAll(QList<QByteArray> &paths, FcStrList *list, bool withFolder)
{
    if (!list)
        return;
    while (FcChar8 *entry = FcStrListNext(list)) {
        const QByteArray path(reinterpret_cast<const char *>(entry));
        paths << path;
        if (withFolder && path.lastIndexOf('/') > 0)
            paths << path.left(path.lastIndexOf('/'));
    }
    FcStrListDone(list);
}

// Everything the measures depend on that a file system entry tells: the
// program itself (which names the fonts), the libraries, the font
// configuration's files and the folders they are in (a new file there
// changes the folder), the font folders and the font caches, which the font
// tools rewrite whenever fonts come or go.
QList<QByteArray> recordedPaths()
{
    QList<QByteArray> paths;
    const QByteArray self = RunningExecutablePath();
    if (!self.isEmpty())
        paths << self;
    dl_iterate_phdr(addMeasuringLibrary, &paths);
    paths << userFontPaths();
    addAll(paths, FcConfigGetConfigFiles(nullptr), true);
    addAll(paths, FcConfigGetFontDirs(nullptr), false);
    addAll(paths, FcConfigGetCacheDirs(nullptr), false);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    paths.removeIf([](const QByteArray &path) { return path.contains('\n') || !path.startsWith('/'); });
    return paths;
}

} // namespace

QByteArray MeasureName(const QByteArray &key)
{
    return hexDigest(key);
}

// What the display adds: its font resources and its pixel density.
QByteArray DisplayRecordLine()
{
    QByteArray display = QGuiApplication::platformName().toUtf8() + '\n' + X11FontResources();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        display +=
            QByteArray::number(screen->devicePixelRatio()) + ' ' + QByteArray::number(screen->logicalDotsPerInch());
    return "x " + hexDigest(display);
}

QByteArray DependencyRecord(const QByteArray &displayRecordLine)
{
    QByteArray record = QByteArray(Header) + '\n' + "q " + qVersion() + '\n' + environmentLine() + '\n';
    for (const QByteArray &path : recordedPaths())
        record += statLine(path) + '\n';
    return record + displayRecordLine + '\n';
}

namespace {

std::atomic<bool> folderNoticeGiven{false};

} // namespace

int OpenTextMeasuresFolder(bool make)
{
    const QByteArray file = TextMeasuresFile();
    if (file.isEmpty())
        return -1;
    const QByteArray folder = folderOf(file);
    QByteArray problem;
    const int fd = OpenOwnFolder(folder, make, problem);
    if (fd < 0 && !problem.isEmpty() && !folderNoticeGiven.exchange(true))
        std::fprintf(stderr, "memobar: the text measures are not kept in %s: it is %s, not a folder of yours alone\n",
                     folder.constData(), problem.constData());
    return fd;
}

void ForgetTextMeasuresFolderNotice()
{
    folderNoticeGiven = false;
}

TextMeasuresRecord ReadTextMeasuresRecord()
{
    TextMeasuresRecord record;
    record.read = true;
    const FileDescriptor folder(OpenTextMeasuresFolder(false));
    RawBytes raw;
    if (folder.get() < 0
        || ReadFileInFolder(folder.get(), TextMeasuresFileName, raw, nullptr, MaxFileSize) != ReadStatus::Ok)
        return record;
    const QList<QByteArray> lines = QByteArray(raw.data(), qsizetype(raw.size())).split('\n');
    if (lines.size() < 3 || lines.at(0) != Header || lines.at(1) != "q " + QByteArray(qVersion())
        || lines.at(2) != environmentLine())
        return record;
    QHash<QByteArray, int> stored;
    QByteArray display;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("s ")) {
            const qsizetype space = line.indexOf(' ', 2);
            if (space < 0 || line.mid(2, space - 2) != stampOf(line.mid(space + 1)))
                return record;
        } else if (line.startsWith("x ")) {
            display = line;
        } else if (line.startsWith("m ")) {
            const QList<QByteArray> fields = line.split(' ');
            bool ok = false;
            const int value = fields.size() == 3 ? fields.at(2).toInt(&ok) : 0;
            if (!ok)
                return record;
            stored.insert(fields.at(1), value);
        } else if (!line.isEmpty()) {
            return record;
        }
    }
    record.stored = std::move(stored);
    record.displayLine = std::move(display);
    record.holds = true;
    return record;
}

QByteArray TextMeasuresFile()
{
    const QByteArray cache = UserBaseFolder("XDG_CACHE_HOME", ".cache");
    return cache.isEmpty() ? QByteArray() : cache + "/memobar/text-measures";
}
