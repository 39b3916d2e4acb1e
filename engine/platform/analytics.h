// analytics.h - the default analytics service: every event goes to the trace and
// to an optional durable sink, so a level funnel can be read back after a run.
//
//   RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(dataDir));
//   sdk.initialize();
//   sdk.progression(ProgressionStatus::Start, "Level0");
//   sdk.progression(ProgressionStatus::Complete, "Level0", 100);
//   sdk.design("tutorial_skipped");
//
// initialize() may be called any number of times; only the first does anything
// (the trace line `ev "analytics", kind "init"`). Events sent before it are
// recorded all the same: a real SDK queues them until it is ready rather than
// losing them, and dropping the first "start" would break every funnel read
// from this record.
//
// Trace fields: kind ("init", "progression", "design"); for a progression
// status ("start", "complete", "fail"), id and, when given, score; for a
// design event, name.
#pragma once

#include "engine/platform/interfaces.h"

#include <memory>
#include <string_view>
#include <vector>

namespace era {

// Where recorded events are kept beyond the run: a file on the desktop, the
// browser's local storage on the web. record() returns once the event is as
// safe as the backend can make it; a sink never throws.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void record(const AnalyticsEvent& event) = 0;
};

class RecordingAnalytics : public AnalyticsSdk {
public:
    explicit RecordingAnalytics(std::unique_ptr<AnalyticsSink> sink = nullptr);

    void initialize() override;
    bool initialized() const override { return initialized_; }
    void progression(ProgressionStatus status, const std::string& id) override;
    void progression(ProgressionStatus status, const std::string& id, int32_t score) override;
    void design(const std::string& name) override;

    // The events recorded during this run, in order: all of them up to
    // kKeptEvents, then at least the latest kKeptEvents (the durable sink has
    // the whole funnel), so a long session's memory stays flat.
    static constexpr size_t kKeptEvents = 1024;
    const std::vector<AnalyticsEvent>& events() const { return events_; }

private:
    void record(AnalyticsEvent event);

    std::unique_ptr<AnalyticsSink> sink_;
    std::vector<AnalyticsEvent> events_;
    bool initialized_ = false;
};

// "start", "complete", "fail": the names used in the trace and in stored events.
std::string_view progressionStatusName(ProgressionStatus status);
// The inverse; false for a name that is none of them.
bool progressionStatusFromName(std::string_view name, ProgressionStatus& status);

}  // namespace era
