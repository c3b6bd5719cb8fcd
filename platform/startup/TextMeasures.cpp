#include "TextMeasures.h"

#include "FileHelpers.h"
#include "FolderFiles.h"
#include "MeasuresRecord.h"

#include <QGuiApplication>
#include <QList>

#include <algorithm>
#include <cstdio>

namespace {

// The measures kept at the most, those used last: a start needs a dozen, and
// a long session with many edits should not make the file grow for ever.
constexpr int KeptMeasures = 64;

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
    QHash<QByteArray, Used> used; // every measure this process took, by name
    quint64 uses = 0;
    QHash<QByteArray, Served> served;
    bool changed = false;
};

State &state()
{
    static State theState;
    return theState;
}

void load()
{
    State &s = state();
    if (!s.record.read)
        s.record = ReadTextMeasuresRecord();
}

} // namespace

void UseTextMeasuresRecord(TextMeasuresRecord record)
{
    State &s = state();
    s.record = std::move(record);
    s.displayChecked = false;
}

bool RememberedTextMeasuresLookValid()
{
    load();
    return state().record.holds;
}

namespace {

// Drops everything the file holds: a value that no font gives shows that it
// is not what this program wrote, or not for these fonts. Measures are
// taken anew from here on, and the file is written again.
void discardRecord()
{
    State &s = state();
    s.record.stored.clear();
    s.record.holds = false;
    s.displayHolds = false;
    s.changed = true;
    std::fprintf(stderr,
                 "memobar: the remembered text measures hold a value that no font gives; "
                 "they are measured anew\n");
}

} // namespace

int RememberedTextMeasure(const QByteArray &key, MeasureBounds bounds, const std::function<int()> &measure)
{
    State &s = state();
    load();
    if (!s.displayChecked && QGuiApplication::instance()) {
        s.displayChecked = true;
        s.displayHolds = s.record.holds && s.record.displayLine == DisplayRecordLine();
    }
    const QByteArray name = MeasureName(key);
    if (s.displayHolds) {
        const auto found = s.record.stored.constFind(name);
        const bool stored = found != s.record.stored.constEnd();
        if (stored && (*found < bounds.least || *found > bounds.most)) {
            discardRecord();
        } else if (stored) {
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
    const QByteArray display = DisplayRecordLine();
    QByteArray content = DependencyRecord(display);
    QList<QByteArray> names = s.used.keys();
    std::sort(names.begin(), names.end(), [&s](const QByteArray &a, const QByteArray &b) {
        return s.used.value(a).lastUse > s.used.value(b).lastUse;
    });
    if (names.size() > KeptMeasures)
        names.resize(KeptMeasures);
    std::sort(names.begin(), names.end());
    QHash<QByteArray, int> kept;
    for (const QByteArray &name : names) {
        const int value = s.used.value(name).value;
        content += "m " + name + ' ' + QByteArray::number(value) + '\n';
        kept.insert(name, value);
    }

    // Only this user reads the measures, from a folder of the user's alone,
    // in a file of the user's alone that replaces whatever is there, a link
    // included. A folder that cannot be made or a file that cannot be
    // written costs the next start its head start, no more, and is said on
    // standard error. Nothing is flushed to disk: a record lost in a crash
    // is made again.
    const FileDescriptor folder(OpenTextMeasuresFolder(true));
    String reason;
    if (folder.get() >= 0
        && ReplaceFileInFolder(folder.get(), TextMeasuresFileName,
                               RawBytes(content.constData(), size_t(content.size())), 0600, Flush::No, &reason)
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
    ForgetTextMeasuresFolderNotice();
}
