#pragma once
// Reading the memo files ahead, while the toolkit starts up.
//
// The start-up preload reads all five notes before the main window appears.
// Reading and decoding them costs a few milliseconds per megabyte, which the
// window would wait for; read on a thread of their own while the toolkit
// loads, they are ready when the preload asks. What was read ahead is used
// only while the file is still exactly as it was when it was read, so the
// preload sees what reading the file then would have given.
#include "MemoSlot.h"
#include "MemoText.h"

#include <optional>

// Starts reading every slot's file from the working directory. Called on the
// main thread, before the toolkit starts; a second call while reads are held
// starts nothing.
void StartMemoReadAhead();

// What was read ahead for `slot`, when its file was read and has not changed
// since (see ReadMemoBytes: a valid UTF-8 note comes undecoded). Each slot's content is given out once (the first call for
// the slot waits for its read); later calls give nothing.
std::optional<MemoReading> TakeMemoReadAhead(const TMemoSlot &slot);

// Waits for the reads still running, keeping what they read.
void WaitForMemoReadAhead();

// Waits for the reads still running and drops what was not taken.
void FinishMemoReadAhead();
