#pragma once
// The record kept with the remembered text measures: everything they depend
// on that a file, a variable or the display tells (see TextMeasures.h).
#include "TextMeasures.h"

#include <QByteArray>

// The name a measure is kept under: a checksum of its key, which may hold
// the start of a note and so never goes to the file as it is.
QByteArray MeasureName(const QByteArray &key);

// The record's line for the display: its font resources and pixel density.
// Needs the toolkit.
QByteArray DisplayRecordLine();

// The record as it is now, every line ending in a line feed, with
// `displayRecordLine` last; the measures follow it in the file.
QByteArray DependencyRecord(const QByteArray &displayRecordLine);

// The name of the measures' file in its folder.
constexpr char TextMeasuresFileName[] = "text-measures";

// Opens the folder that holds the measures' file (see TextMeasuresFile) when
// it is the user's own alone (see OpenOwnFolder), making it when `make` says
// so; -1 when there is none or it is no such folder. A folder that is there
// but not the user's own is not used at all, which is said on standard
// error, once. Safe on any thread.
[[nodiscard]] int OpenTextMeasuresFolder(bool make);

// Forgets that a folder not to use was said, as a new process would.
void ForgetTextMeasuresFolderNotice();
