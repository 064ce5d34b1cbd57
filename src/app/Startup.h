#pragma once

// The program entry sequence.
int runPontar(int argc, char *argv[]);

// The windows and the data module, created in the program's order and freed.
void createForms();
void destroyForms();

// Asks the application to end once control returns to the event loop (a
// start-up failure); tests read the request back.
namespace Application {
void terminate();
bool terminateRequested();
void resetTerminate();
} // namespace Application
