#pragma once

// Tells screen readers what the window's own panels are: the prompt reads as
// text, the status bar as a status bar, its spacer as blank space; and makes
// a two-state tool button's Toggle run its command as a click does. Safe to
// call more than once.
void InstallAccessibility();
