#pragma once

// The program entry sequence.
int RunPontar(int argc, char *argv[]);

// The windows and the data module, created in the program's order and freed.
void CreateForms();
void DestroyForms();

// Asks the application to end once control returns to the event loop (a
// start-up failure); tests read the request back.
namespace Application {
void Terminate();
bool TerminateRequested();
void ResetTerminate();
} // namespace Application
