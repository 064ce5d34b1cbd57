#pragma once

// The program entry sequence.

#include "app/Termination.h"

int runPontar(int argc, char *argv[]);

// The windows and the data module, created in the program's order and freed.
void createForms();
void destroyForms();

class TfrmMain;
class TfrmReszletek;
// The main window writes its own cells from the details window's refresher,
// and opens the patient a list row asks for.
void connectWindows(TfrmMain *main, TfrmReszletek *details);
