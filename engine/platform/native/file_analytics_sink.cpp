#include "engine/platform/native/file_analytics_sink.h"

#include "engine/platform/data_dir.h"
#include "engine/platform/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

namespace era {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

AnalyticsLog readAnalyticsLog(const fs::path& file) {
    AnalyticsLog log;
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return log;
    if (!fs::is_regular_file(status)) {
        log.corruption =
            fs::is_directory(status) ? "is a folder, not a file" : "is not a regular file";
        return log;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        log.corruption = std::string("cannot be read: ") + std::strerror(errno);
        return log;
    }
    return parseAnalyticsLog(text);
}

FileAnalyticsSink::FileAnalyticsSink(const fs::path& dataDir) {
    try {
        open(dataDir);
    } catch (const std::exception& e) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        log().warning(path_.string() + ": " + e.what() + "; analytics are not stored this run");
    }
}

FileAnalyticsSink::~FileAnalyticsSink() {
    if (fd_ >= 0) ::close(fd_);
}

void FileAnalyticsSink::open(const fs::path& dataDir) {
    path_ = dataFile(dataDir, kFileName);
    std::string why;
    if (!ensureDirectory(dataDir, why)) {
        log().warning(path_.string() + ": cannot use the data folder " + dataDir.string() + " (" +
                      why + "); analytics are not stored this run");
        return;
    }

    AnalyticsLog existing = readAnalyticsLog(path_);
    std::error_code ec;
    if (!existing.corruption.empty()) {
        std::string message = path_.string() + ": " + existing.corruption;
        fs::path aside = moveAside(path_, why);
        if (aside.empty()) {
            log().warning(message + "; " + why + "; analytics are not stored this run");
            return;
        }
        log().warning(message + "; kept it as " + aside.filename().string() +
                      " and started a new one");
    } else if (existing.tornTail) {
        // The unfinished record was never acknowledged; new lines must not join it.
        fs::resize_file(path_, existing.validBytes, ec);
        if (ec) {
            log().warning(path_.string() + ": cannot cut off its unfinished last line: " +
                          ec.message() + "; analytics are not stored this run");
            return;
        }
    }

    bool created = !fs::exists(path_, ec);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        log().warning(path_.string() + ": cannot open: " + std::strerror(errno) +
                      "; analytics are not stored this run");
        return;
    }
    off_t end = ::lseek(fd_, 0, SEEK_END);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    if (created) syncDirectory(dataDir);
}

void FileAnalyticsSink::warnOnce(const std::string& what) {
    if (warnedAtRuntime_) return;
    warnedAtRuntime_ = true;
    log().warning(path_.string() + ": " + what);
}

void FileAnalyticsSink::record(const AnalyticsEvent& event) {
    if (fd_ < 0) return;
    std::string line = encodeAnalyticsEvent(event);
    line += '\n';
    if (writeAll(fd_, line) && ::fsync(fd_) == 0) {
        size_ += line.size();
        return;
    }
    int error = errno;
    // Drop any part of the line that got out, so the next record starts clean.
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    warnOnce(std::string("cannot store analytics event: ") + std::strerror(error) +
             (fd_ < 0 ? "; analytics are not stored for the rest of this run" : ""));
}

}  // namespace era
