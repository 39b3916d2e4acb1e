// file_analytics_sink.h - analytics events kept in the data folder, one JSON
// line each (see analytics_log.h), so a level funnel survives a crash:
//
//   RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(dataDir));
//   ...
//   AnalyticsLog funnel = readAnalyticsLog(dataFile(dataDir, FileAnalyticsSink::kFileName));
//
// record() returns after the line is written and fsync'd. On opening, an
// unfinished last line (the previous run stopped mid-write) is cut off so new
// records follow a clean line; a log that cannot be trusted is reported in one
// warning, renamed to analytics.jsonl.corrupt-<n> (never deleted) and a new one
// started. If the folder or file cannot be used at all the sink records
// nothing (durable() is false) and the events still reach the trace.
#pragma once

#include "engine/platform/analytics.h"
#include "engine/platform/analytics_log.h"

#include <cstdint>
#include <filesystem>

namespace era {

class FileAnalyticsSink : public AnalyticsSink {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    explicit FileAnalyticsSink(const std::filesystem::path& dataDir);
    ~FileAnalyticsSink() override;
    FileAnalyticsSink(const FileAnalyticsSink&) = delete;
    FileAnalyticsSink& operator=(const FileAnalyticsSink&) = delete;

    void record(const AnalyticsEvent& event) override;

    bool durable() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    void open(const std::filesystem::path& dataDir);
    void warnOnce(const std::string& what);

    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t size_ = 0;  // bytes of complete records, to undo a partial write
    bool warnedAtRuntime_ = false;
};

// Reads a stored log. A missing file is an empty log; a file that cannot be
// read (a folder in its place, say) comes back with `corruption` set.
AnalyticsLog readAnalyticsLog(const std::filesystem::path& file);

}  // namespace era
