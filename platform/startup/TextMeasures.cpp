#include "TextMeasures.h"

#include "ExecutablePath.h"
#include "FileAccess.h"
#include "X11Window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Header[] = "memobar text measures 1";

// A file larger than this is no file of ours.
constexpr size_t MaxFileSize = 1024 * 1024;

// The measures kept at the most, those used last: a start needs a dozen, and
// a long session with many edits should not make the file grow for ever.
constexpr int KeptMeasures = 64;

// The environment variables that change which fonts are picked, or how text
// is scaled and rendered.
const char *const FontEnvironment[] = {
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_QPA_PLATFORM", "FONTCONFIG_FILE",
    "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE",
    "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
};

// The libraries that choose, shape and measure text: a new version of any
// of them may measure differently.
const char *const MeasuringLibraries[] = {
    "libQt6Core.so", "libQt6Gui.so", "libfreetype.so", "libharfbuzz.so", "libfontconfig.so",
};

struct Served {
    std::function<int()> measure;
    int value;
};

struct Used {
    int value;
    quint64 lastUse;
};

struct State {
    TextMeasuresRecord record;
    bool displayChecked = false;
    bool displayHolds = false;
    QHash<QByteArray, Used> used;  // every measure this process took, by name
    quint64 uses = 0;
    QHash<QByteArray, Served> served;
    bool changed = false;
};

State &state()
{
    static State theState;
    return theState;
}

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
           + QByteArray::number((qlonglong)info.st_mtim.tv_sec) + '.' + QByteArray::number(info.st_mtim.tv_nsec)
           + ':' + QByteArray::number((qlonglong)info.st_ctim.tv_sec) + '.'
           + QByteArray::number(info.st_ctim.tv_nsec);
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

QByteArray homeFolder(const char *variable, const char *fallback)
{
    const QByteArray value = qgetenv(variable);
    if (value.startsWith('/'))
        return value;
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QByteArray() : home + '/' + fallback;
}

// Where a user's own font configuration and fonts may appear, whether they
// are there now or not.
QList<QByteArray> userFontPaths()
{
    QList<QByteArray> paths;
    const QByteArray config = homeFolder("XDG_CONFIG_HOME", ".config");
    const QByteArray data = homeFolder("XDG_DATA_HOME", ".local/share");
    const QByteArray home = qgetenv("HOME");
    if (!config.isEmpty())
        paths << config + "/fontconfig" << config + "/fontconfig/fonts.conf" << config + "/fontconfig/conf.d";
    if (!data.isEmpty())
        paths << data + "/fonts";
    if (!home.isEmpty())
        paths << home + "/.fonts" << home + "/.fonts.conf" << home + "/.fonts.conf.d";
    paths << "/etc/fonts" << "/etc/fonts/fonts.conf" << "/etc/fonts/conf.d" << "/etc/fonts/local.conf";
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

// What the display adds: its font resources and its pixel density.
QByteArray displayLine()
{
    QByteArray display = QGuiApplication::platformName().toUtf8() + '\n' + X11FontResources();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        display += QByteArray::number(screen->devicePixelRatio()) + ' '
                   + QByteArray::number(screen->logicalDotsPerInch());
    return "x " + hexDigest(display);
}

void load()
{
    State &s = state();
    if (!s.record.read)
        s.record = ReadTextMeasuresRecord();
}

} // namespace

TextMeasuresRecord ReadTextMeasuresRecord()
{
    TextMeasuresRecord record;
    record.read = true;
    const QByteArray file = TextMeasuresFile();
    RawBytes raw;
    if (file.isEmpty() || ReadWholeFile(QFile::decodeName(file), raw, nullptr, MaxFileSize) != ReadStatus::Ok)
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

void UseTextMeasuresRecord(TextMeasuresRecord record)
{
    State &s = state();
    s.record = std::move(record);
    s.displayChecked = false;
}

QByteArray TextMeasuresFile()
{
    const QByteArray cache = homeFolder("XDG_CACHE_HOME", ".cache");
    return cache.isEmpty() ? QByteArray() : cache + "/memobar/text-measures";
}

bool RememberedTextMeasuresLookValid()
{
    load();
    return state().record.holds;
}

int RememberedTextMeasure(const QByteArray &key, const std::function<int()> &measure)
{
    State &s = state();
    load();
    if (!s.displayChecked && QGuiApplication::instance()) {
        s.displayChecked = true;
        s.displayHolds = s.record.holds && s.record.displayLine == displayLine();
    }
    const QByteArray name = hexDigest(key);
    if (s.displayHolds) {
        const auto found = s.record.stored.constFind(name);
        if (found != s.record.stored.constEnd()) {
            if (!s.served.contains(name))
                s.served.insert(name, Served{measure, *found});
            s.used.insert(name, Used{*found, ++s.uses});
            return *found;
        }
    }
    const auto known = s.used.find(name);
    if (known != s.used.end()) {
        known->lastUse = ++s.uses;
        return known->value;
    }
    const int value = measure();
    s.used.insert(name, Used{value, ++s.uses});
    s.changed = true;
    return value;
}

namespace {

// Writes the record and the measures used last.
void keep()
{
    State &s = state();
    const QByteArray file = TextMeasuresFile();
    if (file.isEmpty() || !QGuiApplication::instance())
        return;
    const QByteArray display = displayLine();
    QByteArray content = QByteArray(Header) + '\n' + "q " + qVersion() + '\n' + environmentLine() + '\n';
    for (const QByteArray &path : recordedPaths())
        content += statLine(path) + '\n';
    content += display + '\n';
    QList<QByteArray> names = s.used.keys();
    std::sort(names.begin(), names.end(),
              [&s](const QByteArray &a, const QByteArray &b) { return s.used.value(a).lastUse > s.used.value(b).lastUse; });
    if (names.size() > KeptMeasures)
        names.resize(KeptMeasures);
    std::sort(names.begin(), names.end());
    QHash<QByteArray, int> kept;
    for (const QByteArray &name : names) {
        const int value = s.used.value(name).value;
        content += "m " + name + ' ' + QByteArray::number(value) + '\n';
        kept.insert(name, value);
    }

    // Only this user reads the measures; a folder that cannot be made or a
    // file that cannot be written costs the next start its head start, no
    // more, and is said on standard error. Nothing is flushed to disk: a
    // record lost in a crash is made again.
    const QByteArray folder = file.left(file.lastIndexOf('/'));
    QDir().mkpath(QFile::decodeName(folder.left(folder.lastIndexOf('/'))));
    ::mkdir(folder.constData(), 0700);
    String reason;
    if (WriteWholeFileSafely(QFile::decodeName(file), RawBytes(content.constData(), size_t(content.size())), &reason,
                             Flush::No)
        != WriteStatus::Ok) {
        std::fprintf(stderr, "memobar: cannot keep text measures in %s (%s)\n", file.constData(),
                     reason.toLocal8Bit().constData());
    }
    s.record.read = true;
    s.record.stored = kept;
    s.record.holds = true;
    s.record.displayLine = display;
    s.displayHolds = true;
    s.displayChecked = true;
    s.changed = false;
}

} // namespace

void KeepNewTextMeasures()
{
    if (state().changed)
        keep();
}

int CheckAndKeepTextMeasures()
{
    State &s = state();
    int wrong = 0;
    for (auto it = s.served.cbegin(); it != s.served.cend(); ++it) {
        const int value = it->measure();
        if (value != it->value) {
            s.used.insert(it.key(), Used{value, ++s.uses});
            s.changed = true;
            ++wrong;
        }
    }
    s.served.clear();
    if (wrong > 0)
        std::fprintf(stderr,
                     "memobar: %d remembered text measures were out of date; they are put right for the next start\n",
                     wrong);
    KeepNewTextMeasures();
    return wrong;
}

void ForgetTextMeasures()
{
    state() = State();
}
