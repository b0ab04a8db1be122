#pragma once

// Tells screen readers what the window's own panels are: the prompt reads as
// text, the status bar as a status bar. Safe to call more than once.
void InstallAccessibility();
