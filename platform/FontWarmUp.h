#pragma once
// Loading the font configuration while the toolkit starts up.
//
// The first text measured in a process pays for reading the font
// configuration: some eight milliseconds, spent before the main window can be
// sized and its buttons captioned. Read on a thread of its own from the
// start, it goes on while the toolkit loads its platform plugin and connects
// to the display.

// Starts checking the remembered text measures (see TextMeasures.h) and,
// unless they hold, reading the font configuration. Called on the main
// thread before the toolkit's application object is made.
void StartFontWarmUp();

// Waits for the thread. Called once the application object is made, before
// any text is measured and before any window: the toolkit may start other programs then (a session bus for
// assistive technology), and a process that forks should have no thread of
// its own busy at that moment.
void FinishFontWarmUp();
