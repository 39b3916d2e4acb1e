// file_analytics_sink.h - analytics events kept in the data folder, one JSON
// line each (see analytics_log.h), so a level funnel survives a crash:
//
//   RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(dataDir));
//   ...
//   AnalyticsLog funnel = readAnalyticsLogs(dataDir);  // both generations, oldest first
//
// Several instances may share a data folder, so the log is only ever appended
// to, never cut back: each record goes out in one O_APPEND write() before
// record() returns (so it survives the game being killed) and is handed on to
// the disk without waiting for it (a power cut may lose the last records; the
// store's progress is SQLite's, fully synced). A write that stops part-way (a full disk)
// leaves a fragment, which is ended with a newline (by this write or, failing
// that, at the start of the next one) so that it stays one damaged line, which
// readers skip; the records other writers added around it are untouched. An
// unfinished last line left by a crash is treated the same way.
//
// Opening reads nothing of the log; each record looks at its last byte only.
// When an append would take the log past kRotateBytes, it is renamed to
// kPreviousFileName (replacing the older generation) and a new one begun; an
// instance still holding the old file notices and moves to the new one before
// its next write.
//
// A symbolic link at the log's path is refused (never followed), with a
// warning; a folder there is renamed to analytics.jsonl.corrupt-<n>. In either
// case, or if the folder or file cannot be used at all, the sink records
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
    static constexpr const char* kPreviousFileName = "analytics.1.jsonl";
    static constexpr uint64_t kRotateBytes = 4 * 1024 * 1024;

    explicit FileAnalyticsSink(const std::filesystem::path& dataDir,
                               uint64_t rotateBytes = kRotateBytes);
    ~FileAnalyticsSink() override;
    FileAnalyticsSink(const FileAnalyticsSink&) = delete;
    FileAnalyticsSink& operator=(const FileAnalyticsSink&) = delete;

    void record(const AnalyticsEvent& event) override;

    bool durable() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    void open(const std::filesystem::path& dataDir);
    bool openFile();
    void followRotation(uint64_t nextRecordBytes);
    void stop(const std::string& why);
    void warnOnce(const std::string& what);

    std::filesystem::path dir_;
    std::filesystem::path path_;
    uint64_t rotateBytes_;
    int fd_ = -1;
    bool needsNewline_ = false;  // the file ends in an unfinished line
    bool warnedAtRuntime_ = false;
};

// Reads a stored log, keeping every readable record (parseAnalyticsLines). A
// missing file is an empty log; a file that cannot be read (a folder in its
// place, say) comes back with `corruption` set.
AnalyticsLog readAnalyticsLog(const std::filesystem::path& file, SkippedLines* skipped = nullptr);
// The previous generation, then the current log.
AnalyticsLog readAnalyticsLogs(const std::filesystem::path& dataDir,
                               SkippedLines* skipped = nullptr);

}  // namespace era
