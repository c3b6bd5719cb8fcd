#pragma once
// Text measures remembered from one start to the next.
//
// Sizing the windows and captioning the buttons takes text measured in the
// designs' fonts, and the first text measured in a process costs the font
// configuration, the toolkit's font database and the fonts themselves: some
// fifteen milliseconds before the main window could appear. The measures stay
// the same from one start to the next as long as the fonts and what chooses
// and renders them do, so they are kept in a small file in the user's cache
// folder with a record of what they depend on: the toolkit's and the font
// libraries' files, the font configuration's files and folders, the font and
// font cache folders, the environment variables and the X resources that
// steer fonts. A start that finds all of that unchanged takes its measures
// from the file and loads no font before its window appears; after any
// change the measures are taken anew.
//
// Once the program is idle after its start, every measure taken from the
// file is taken again and compared, and a wrong one is put right in the file
// and reported on standard error, so that a change the record misses costs
// at most the start that meets it.
#include <QByteArray>
#include <QHash>

#include <functional>

// What the file holds, as far as it can be checked before the toolkit
// starts.
struct TextMeasuresRecord {
    bool read = false;  // the file was looked at
    bool holds = false; // what it records still holds, so no font need be loaded ahead
    QByteArray displayLine;
    QHash<QByteArray, int> stored;
};

// Reads the file and checks its record; safe on any thread, touches no state.
TextMeasuresRecord ReadTextMeasuresRecord();

// Takes `record` as what the file holds (main thread).
void UseTextMeasuresRecord(TextMeasuresRecord record);

// True when what the file records, as far as it can be checked before the
// toolkit starts, still holds. Reads the file when no record was given.
bool RememberedTextMeasuresLookValid();

// The values that a measure can take with real fonts.
struct MeasureBounds {
    int least;
    int most;
};

// The measure named `key`: from the file while it holds one and is up to
// date, else `measure()`, which is then kept for the next start. `key` must
// name everything the measure depends on besides what the file records. A
// value from the file outside `bounds` discards all the file holds (said
// on standard error), so that nothing else from it is used either.
int RememberedTextMeasure(const QByteArray &key, MeasureBounds bounds, const std::function<int()> &measure);

// Writes the file when a measure was taken anew (the record then holds
// again). Cheap when nothing is new.
void KeepNewTextMeasures();

// Takes again every measure that came from the file, and writes the file
// when a measure was new or wrong or the record out of date. Returns the
// number of wrong measures found.
int CheckAndKeepTextMeasures();

// Where the measures are kept: "memobar/text-measures" in $XDG_CACHE_HOME,
// or in ~/.cache without it; empty when there is no home folder.
QByteArray TextMeasuresFile();

// Forgets what was read from the file and measured, as a new process would.
void ForgetTextMeasures();
