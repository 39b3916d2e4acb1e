// local_storage_analytics_sink.h - analytics events kept in the browser's
// storage: one entry holding the log in the same JSON-lines form as the
// desktop's file (analytics_log.h), so a funnel reads back the same way.
//
//   RecordingAnalytics sdk(std::make_unique<LocalStorageAnalyticsSink>(
//       browserLocalStorage(), "era-runway/"));            // entry "era-runway/analytics"
//   AnalyticsLog funnel = readStoredAnalytics(storage, "era-runway/");
//
// A whole entry is replaced at once, so a record is either stored or not; the
// entry is read again before each append so two tabs do not drop each other's
// events. A log that cannot be trusted is reported in one warning, copied to
// "<prefix>analytics.corrupt-<n>" (never deleted) and a new one started. When
// the browser refuses to store (storage off, quota full) the warning says so
// once, this run's later events only reach the trace, and nothing throws.
#pragma once

#include "engine/platform/analytics.h"
#include "engine/platform/analytics_log.h"
#include "engine/platform/web/key_value_storage.h"

#include <string>

namespace era {

class LocalStorageAnalyticsSink : public AnalyticsSink {
public:
    static constexpr const char* kEntryName = "analytics";

    LocalStorageAnalyticsSink(KeyValueStorage& storage, std::string prefix);
    void record(const AnalyticsEvent& event) override;

    bool durable() const { return durable_; }
    std::string entry() const { return prefix_ + kEntryName; }

private:
    void open();
    void stop(const std::string& why);

    KeyValueStorage& storage_;
    std::string prefix_;
    bool durable_ = true;
};

// The stored log; an absent entry is an empty log, an unreadable one has
// `corruption` set.
AnalyticsLog readStoredAnalytics(KeyValueStorage& storage, const std::string& prefix);

}  // namespace era
