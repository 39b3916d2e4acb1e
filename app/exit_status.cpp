/*
 * Turns a run's outcome into its exit status and messages. Later checks overwrite earlier ones, so
 * their order is the precedence, while every message is kept.
 */
#include "app/exit_status.h"

namespace app {

int exitStatus(const RunOutcome& o, std::vector<std::string>& messages) {
    int status = kExitDone;
    if (!o.traceError.empty()) {
        messages.push_back("the trace is incomplete: " + o.traceError);
        status = kExitIncomplete;
    }
    // Zero levels asked turns this check off, and a signal is not reported as a limit.
    if (o.stopSignal == 0 && !o.stoppedBy.empty() && o.levelsAsked > 0 &&
        o.levelsPlayed < o.levelsAsked) {
        messages.push_back("stopped at " + o.stoppedBy + " after " +
                           std::to_string(o.levelsPlayed) + " of the " +
                           std::to_string(o.levelsAsked) + " levels asked for");
        status = kExitIncomplete;
    }
    if (!o.unsaved.empty()) {
        messages.push_back("progress not saved: " + o.unsaved);
        status = kExitProgressNotSaved;
    }
    // A signal's status says how the run ended, whatever else went wrong.
    if (o.stopSignal > 0) status = 128 + o.stopSignal;
    // Signal 15, for example, gives 143.
    return status;
}

}  // namespace app
