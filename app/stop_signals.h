// stop_signals.h - SIGHUP, SIGINT and SIGTERM as a request to stop.
//
// The handler only sets a flag; the frame loops test it between frames, so the
// frame in progress finishes and the run closes its files as after any other end.
#pragma once

namespace app {

// Installs the handlers (the program does; tests running the game in-process don't).
void installStopSignalHandlers();
// The signal that asked the run to stop, or 0.
int stopSignalReceived();

}  // namespace app
