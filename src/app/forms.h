#pragma once

class TAboutBox;
class TMainWindow;
class TSettingDialog;

// The program's forms, created once at start-up in this order and alive until it ends.
extern TMainWindow *MainWindow;
extern TAboutBox *AboutBox;
extern TSettingDialog *SettingDialog;

// Creates the three forms; the main window first, so that closing it ends the program.
void CreateForms();
// Creates the two dialogs for a main window made elsewhere (tests).
void CreateDialogs(TMainWindow *owner);
void DestroyForms();
