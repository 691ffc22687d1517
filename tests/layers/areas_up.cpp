// Must not build: the areas know nothing of the shell.
#include "app/MainWindow.h"
