// log.h - the engine's log: warnings and guarded errors, for people.
//
// Warnings go to standard error and to the trace. Errors caught by the fault
// guard are keyed by (object, component, step, what): the first occurrence is
// printed, repeats are only counted, and the trace receives the running count
// at 1, 2, 4, 8, ... so a fault that repeats every frame never floods either.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace era {

class Log {
public:
    void warning(std::string_view message);
    // A warning about authored data that every reload of the same file would
    // repeat: given only the first time until reset().
    void warningOnce(std::string_view message);
    void error(std::string_view object, std::string_view component, std::string_view step,
               std::string_view what);

    // While kept, warnings given before the trace is open are held, and
    // writeKeptToTrace() writes them once it is: the scene is built (and warns)
    // before the trace's path can be checked against the scene's files.
    void keepForTrace(bool keep);
    void writeKeptToTrace();

    // Silences standard error (tests); the trace still gets everything.
    void setQuiet(bool quiet) { quiet_ = quiet; }

    uint64_t warningCount() const { return warnings_; }
    uint64_t errorCount() const { return errorsTotal_; }
    const std::string& lastWarning() const { return lastWarning_; }
    const std::string& lastError() const { return lastError_; }

    // One line per distinct error with its count, for the end of a run.
    void printSummary() const;
    void reset();

private:
    using Key = std::tuple<std::string, std::string, std::string, std::string>;
    std::map<Key, uint64_t> errors_;
    std::set<std::string, std::less<>> warnedOnce_;
    uint64_t warnings_ = 0;
    uint64_t errorsTotal_ = 0;
    std::string lastWarning_;
    std::string lastError_;
    std::vector<std::string> keptForTrace_;
    bool keepForTrace_ = false;
    bool quiet_ = false;
};

// The process-wide log.
Log& log();

}  // namespace era
