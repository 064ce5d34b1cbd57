#pragma once

// Asks the application to end once control returns to the event loop (a
// start-up failure of the main window); the entry sequence and tests read the
// request back.
namespace Application {
void terminate();
bool terminateRequested();
void resetTerminate();
} // namespace Application
