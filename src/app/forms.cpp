#include "app/forms.h"

#include "app/main_window.h"

TMainWindow *MainWindow = nullptr;

void CreateForms()
{
    // The main window comes first: closing it ends the program.
    MainWindow = new TMainWindow;
    MainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
}
