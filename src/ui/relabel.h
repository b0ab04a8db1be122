#pragma once

class QWidget;

// A language switch reaches the windows one way: QEvent::LanguageChange, which
// Qt hands on to every child, and each window's changeEvent, which relabels it
// from GetText. Both functions deliver it at once, not through the event loop,
// so every caption is in the new language when they return.

// The window and everything it holds, its dialogs among them.
void RelabelWindow(QWidget *window);

// Every window of the program.
void RelabelWindows();
