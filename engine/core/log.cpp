/*
 * Counts warnings and errors, remembers the latest of each and passes them to standard error and
 * the trace, thinning out repeated errors by a count per key. Warnings given while the trace is
 * off are held after keepForTrace(true), and writeKeptToTrace() must run once the trace is on to
 * write them. printSummary() reads the per-key counts, so it has to come before reset().
 */
#include "engine/core/log.h"

#include "engine/core/trace.h"

#include <cstdio>

namespace era {

void Log::warning(std::string_view message) {
    ++warnings_;
    lastWarning_.assign(message);
    // A string_view need not end in a null, so its length is passed as the precision.
    if (!quiet_) std::fprintf(stderr, "warning: %.*s\n", int(message.size()), message.data());
    if (trace().on()) {
        trace().event("warning").str("message", message);
    } else if (keepForTrace_) {
        keptForTrace_.emplace_back(message);
    }
}

void Log::keepForTrace(bool keep) {
    keepForTrace_ = keep;
    if (!keep) keptForTrace_.clear();
}

void Log::writeKeptToTrace() {
    if (trace().on()) {
        for (const std::string& m : keptForTrace_) trace().event("warning").str("message", m);
    }
    // Emptied even when the trace is off; the held warnings are then dropped.
    keptForTrace_.clear();
    keepForTrace_ = false;
}

void Log::warningOnce(std::string_view message) {
    if (warnedOnce_.find(message) != warnedOnce_.end()) return;
    warnedOnce_.emplace(message);
    warning(message);
}

void Log::error(std::string_view object, std::string_view component, std::string_view step,
                std::string_view what) {
    ++errorsTotal_;
    Key key{std::string(object), std::string(component), std::string(step), std::string(what)};
    // A new key starts at zero, so its first error gives 1.
    uint64_t count = ++errors_[key];
    lastError_ = std::string(object) + " " + std::string(component) + "." + std::string(step) +
                 ": " + std::string(what);
    if (count == 1 && !quiet_) {
        std::fprintf(stderr, "error: %s (this step was skipped; the game goes on)\n",
                     lastError_.c_str());
    }
    // A power of two shares no bits with the number below it: 4 & 3 is 0, but 6 & 5 is 4.
    bool powerOfTwo = (count & (count - 1)) == 0;
    if (powerOfTwo && trace().on()) {
        trace()
            .event("error")
            .str("object", object)
            .str("component", component)
            .str("step", step)
            .str("what", what)
            .integer("count", static_cast<int64_t>(count));
    }
}

void Log::printSummary() const {
    for (const auto& [key, count] : errors_) {
        // A count of 1 is left out because error() prints the first occurrence itself, unless
        // quiet.
        if (count < 2) continue;
        std::fprintf(stderr, "error: %s %s.%s: %s (repeated %llu times)\n",
                     std::get<0>(key).c_str(), std::get<1>(key).c_str(), std::get<2>(key).c_str(),
                     std::get<3>(key).c_str(), static_cast<unsigned long long>(count));
    }
}

// The quiet setting survives a reset.
void Log::reset() {
    errors_.clear();
    warnedOnce_.clear();
    warnings_ = 0;
    errorsTotal_ = 0;
    lastWarning_.clear();
    lastError_.clear();
    keptForTrace_.clear();
    keepForTrace_ = false;
}

// One per thread, like the current engine: a run on another thread counts its own.
Log& log() {
    static thread_local Log instance;
    return instance;
}

}  // namespace era
