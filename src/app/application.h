#pragma once

// Sets up the application object, the sound and the main window, and runs the
// message loop until the main window has closed.
int RunApplication(int argc, char *argv[]);
