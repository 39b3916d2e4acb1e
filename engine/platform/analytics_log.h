// analytics_log.h - the stored form of analytics events: one JSON object a line.
//
//   {"kind": "progression", "status": "complete", "id": "Level0", "score": 100}
//   {"kind": "design", "name": "tutorial_skipped"}
//
// Shared by every durable sink (a file on the desktop, local storage on the
// web) so the funnel reads back the same way from either. A record is a line
// ending in '\n'; the sinks write a record and its newline in one go, so a run
// that stops mid-write leaves at most one unfinished line, which both parsers
// skip rather than calling the whole log corrupt.
#pragma once

#include "engine/platform/interfaces.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace era {

// One event as one line, without the newline.
std::string encodeAnalyticsEvent(const AnalyticsEvent& event);
// False with `why` set if `line` is not an event this encoder could have written.
bool decodeAnalyticsEvent(std::string_view line, AnalyticsEvent& event, std::string& why);

struct AnalyticsLog {
    std::vector<AnalyticsEvent> events;  // the readable records, in order
    std::size_t validBytes = 0;          // length of the prefix that holds `events`
    bool tornTail = false;               // an unfinished last record was skipped
    // Empty unless the log cannot be trusted: a bad record before the last one,
    // or no readable record at all in a log that is not empty ("line 3: ...").
    // `events` then holds what came before the fault.
    std::string corruption;
};

// Strict: the first bad record before the last one ends the read (see
// `corruption`). The browser store reads this way.
AnalyticsLog parseAnalyticsLog(std::string_view text);

// Lenient, for a log that several writers append to and that is never cut
// back: every readable record is kept, and each line that is not one (a
// writer stopped mid-record, a damaged block) is skipped and counted.
// `corruption` stays empty; `tornTail` is set when the text does not end
// in a newline.
struct SkippedLines {
    std::size_t count = 0;
    std::string first;  // "line 3: not a JSON object"
};
AnalyticsLog parseAnalyticsLines(std::string_view text, SkippedLines& skipped);

}  // namespace era
