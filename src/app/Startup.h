#pragma once

// The program entry sequence.

#include "app/Termination.h"

int runPontar(int argc, char *argv[]);

// The windows and the data module, created in the program's order and freed.
void createForms();
void destroyForms();

// The refresher and the two windows on it, without the data module (tests and
// benchmarks open their own connection). The refresher is made first and freed
// last: both windows call it and write what it hands back, and its background
// connection is closed only once nothing can ask it for more.
void createWindows();
void destroyWindows();

class Refresher;
// The one refresher of both windows; null outside createWindows/destroyWindows.
Refresher *programRefresher();
