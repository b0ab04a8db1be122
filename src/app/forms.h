#pragma once

class TMainWindow;

// The program's forms, created once at start-up in this order and alive until it ends.
extern TMainWindow *MainWindow;

void CreateForms();
