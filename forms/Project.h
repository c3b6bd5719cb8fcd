#pragma once
// Creates the program's six windows in their fixed order; the first becomes
// the main window.
void CreateApplicationForms();
