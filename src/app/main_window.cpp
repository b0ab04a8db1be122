#include "app/main_window.h"
TMainWindow::TMainWindow(QWidget *parent) : QMainWindow(parent) {}
