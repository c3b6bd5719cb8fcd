#pragma once
// Loading the system's fonts while the toolkit starts up.
//
// The first text measured in a process pays for reading the font
// configuration and filling the toolkit's font database: some ten
// milliseconds, spent before the main window can be sized and its buttons
// captioned. Started on a thread of its own at the beginning, that work goes
// on while the toolkit loads its platform plugin and connects to the display.

// Starts reading the font configuration. Called on the main thread before the
// toolkit's application object is made.
void StartFontWarmUp();

// Tells the thread that the application object exists, so that it goes on to
// fill the toolkit's font database.
void FontWarmUpToolkitReady();

// Waits for the thread. Called before the application object goes.
void FinishFontWarmUp();
