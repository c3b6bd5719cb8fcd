#pragma once
// Memo files read while the toolkit starts.
//
// The start-up preload reads every note before the main window appears.
// Named before TApplication::Initialize, the files are read on the start-up
// thread while the toolkit loads, and what was read is used only while the
// file is still exactly as it was then, so the preload sees what reading the
// file itself would have given.
#include "FileAccess.h"
#include "MemoText.h"

#include <cstdint>
#include <optional>
#include <vector>

// The files to read while the toolkit starts, relative to the working
// directory. Called once, before TApplication::Initialize.
void ReadAheadWhileStarting(std::vector<String> fileNames);

// What was read for `fileName` while the program started, when its file is
// unchanged since (see ReadMemoBytes: a valid UTF-8 note comes undecoded).
// Each file's reading is given out once; later calls give nothing. `stamp`
// and `checksum`, when given, receive the file's stamp as it was read and
// the Checksum64 of its bytes.
std::optional<MemoReading> TakeReadAhead(const String &fileName, FileStamp *stamp = nullptr,
                                         uint64_t *checksum = nullptr);
