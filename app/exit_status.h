// exit_status.h - what the run's exit status says, decided in one place.
//
//   0        the run did what was asked
//   1        it ran, but not all of it: the trace could not be written, or a
//            limit (--max-seconds, --frames) stopped it before --levels N
//   2        refused before the game started (docs/command-line.md)
//   3        the player's progress could not be saved (the store was locked,
//            unreadable or not a file); wins over 1
//   128 + n  ended by signal n (SIGHUP, SIGINT, SIGTERM), after a clean shutdown
#pragma once

#include <string>
#include <vector>

namespace app {

constexpr int kExitDone = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitRefused = 2;
constexpr int kExitProgressNotSaved = 3;

struct RunOutcome {
    int stopSignal = 0;      // the signal that ended the run, 0 if none
    std::string traceError;  // why the trace is incomplete; empty if it is whole
    int levelsAsked = 0;     // 0: no --levels was given
    int levelsPlayed = 0;
    std::string stoppedBy;  // the limit that ended the run ("--max-seconds 600"), if one did
    std::string unsaved;    // why the store kept none of the run's last changes; empty if saved
};

// The status, and one line per thing the run did not do (for standard error).
int exitStatus(const RunOutcome& outcome, std::vector<std::string>& messages);

}  // namespace app
