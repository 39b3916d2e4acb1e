/*
 * Turns progression and design calls into events and passes each one through a single private
 * function. That function writes the trace line, hands the event to the sink if there is one, and
 * then moves it into a bounded in-memory list. Initialization only sets a flag and traces it;
 * recording never checks that flag. The two status functions convert between the enum and its
 * text.
 */
#include "engine/platform/analytics.h"

#include "engine/core/trace.h"

#include <utility>

namespace era {

std::string_view progressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    // Reached only by a value outside the enum; progressionStatusFromName does not accept this
    // text back.
    return "unknown";
}

// Searches through progressionStatusName, so the two directions cannot disagree. On failure status
// keeps its old value.
bool progressionStatusFromName(std::string_view name, ProgressionStatus& status) {
    for (ProgressionStatus s :
         {ProgressionStatus::Start, ProgressionStatus::Complete, ProgressionStatus::Fail}) {
        if (progressionStatusName(s) == name) {
            status = s;
            return true;
        }
    }
    return false;
}

RecordingAnalytics::RecordingAnalytics(std::unique_ptr<AnalyticsSink> sink)
    : sink_(std::move(sink)) {
    // All the memory the kept events will ever take, up front: recording then
    // never allocates in a frame, and a long session's footprint stays flat.
    events_.reserve(2 * kKeptEvents);
}

void RecordingAnalytics::initialize() {
    if (initialized_) return;
    initialized_ = true;
    if (trace().on()) trace().event("analytics").str("kind", "init");
}

void RecordingAnalytics::progression(ProgressionStatus status, const std::string& id) {
    AnalyticsEvent event;
    event.kind = AnalyticsEvent::Kind::Progression;
    event.status = status;
    event.id = id;
    record(std::move(event));
}

// A score of 0 is still a score and is traced, unlike the overload above, which leaves the field
// unset.
void RecordingAnalytics::progression(ProgressionStatus status, const std::string& id,
                                     int32_t score) {
    AnalyticsEvent event;
    event.kind = AnalyticsEvent::Kind::Progression;
    event.status = status;
    event.id = id;
    event.score = score;
    record(std::move(event));
}

void RecordingAnalytics::design(const std::string& name) {
    AnalyticsEvent event;
    event.kind = AnalyticsEvent::Kind::Design;
    event.id = name;
    record(std::move(event));
}

void RecordingAnalytics::record(AnalyticsEvent event) {
    if (trace().on()) {
        TraceLine line = trace().event("analytics");
        if (event.kind == AnalyticsEvent::Kind::Progression) {
            line.str("kind", "progression")
                .str("status", progressionStatusName(event.status))
                .str("id", event.id);
            if (event.score) line.integer("score", *event.score);
        } else {
            line.str("kind", "design").str("name", event.id);
        }
    }
    // The sink must see the event before the push below moves it away.
    if (sink_) sink_->record(event);
    // Dropping half at once keeps the shifting rare: at 2048 events the oldest 1024 go, and the
    // push makes 1025. The size never passes the reserved 2048.
    if (events_.size() >= 2 * kKeptEvents) {
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(kKeptEvents));
    }
    events_.push_back(std::move(event));
}

}  // namespace era
