#include "engine/platform/native/file_analytics_sink.h"

#include "engine/platform/data_dir.h"
#include "engine/core/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

std::string readWhole(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) error = std::string("cannot be read: ") + std::strerror(errno);
    return text;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

AnalyticsLog readAnalyticsLog(const fs::path& file, SkippedLines* skipped) {
    AnalyticsLog log;
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return log;
    if (!fs::is_regular_file(status)) {
        log.corruption =
            fs::is_directory(status) ? "is a folder, not a file" : "is not a regular file";
        return log;
    }
    std::string error;
    std::string text = readWhole(file, error);
    if (!error.empty()) {
        log.corruption = error;
        return log;
    }
    SkippedLines ignored;
    return parseAnalyticsLines(text, skipped ? *skipped : ignored);
}

AnalyticsLog readAnalyticsLogs(const fs::path& dataDir, SkippedLines* skipped) {
    AnalyticsLog older =
        readAnalyticsLog(dataFile(dataDir, FileAnalyticsSink::kPreviousFileName), skipped);
    AnalyticsLog current =
        readAnalyticsLog(dataFile(dataDir, FileAnalyticsSink::kFileName), skipped);
    if (older.corruption.empty()) older.corruption = current.corruption;
    older.events.insert(older.events.end(), std::make_move_iterator(current.events.begin()),
                        std::make_move_iterator(current.events.end()));
    older.tornTail = current.tornTail;
    older.validBytes = 0;  // spans two files: no one prefix
    return older;
}

FileAnalyticsSink::FileAnalyticsSink(const fs::path& dataDir, uint64_t rotateBytes)
    : rotateBytes_(rotateBytes) {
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
    dir_ = dataDir;
    path_ = dataFile(dataDir, kFileName);
    std::string why;
    if (!ensureDirectory(dataDir, why)) {
        log().warning(path_.string() + ": cannot use the data folder " + dataDir.string() + " (" +
                      why + "); analytics are not stored this run");
        return;
    }
    struct stat named {};
    if (::lstat(path_.c_str(), &named) == 0 && S_ISDIR(named.st_mode)) {
        // Nothing can be appended to a folder; keep it for whoever made it.
        fs::path aside = moveAside(path_, why);
        if (aside.empty()) {
            log().warning(path_.string() + ": is a folder, not a file; " + why +
                          "; analytics are not stored this run");
            return;
        }
        log().warning(path_.string() + ": is a folder, not a file; kept it as " +
                      aside.filename().string() + " and started a new one");
    }
    openFile();
}

bool FileAnalyticsSink::openFile() {
    // O_NOFOLLOW: a link would send the records to a file that is not ours.
    // O_NONBLOCK: opening a FIFO planted there must not hang the game.
    int fd = ::open(path_.c_str(),
                    O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        int error = errno;
        stop(error == ELOOP ? std::string("is a symbolic link, which is not followed")
                            : std::string("cannot open: ") + std::strerror(error));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        stop("is not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    if (st.st_size == 0) syncDirectory(dir_);  // possibly just created
    return true;
}

void FileAnalyticsSink::stop(const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    log().warning(path_.string() + ": " + why + "; analytics are not stored this run");
}

void FileAnalyticsSink::followRotation(uint64_t nextRecordBytes) {
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) != 0) return;
    bool current = ::lstat(path_.c_str(), &named) == 0 && sameFile(mine, named);
    if (current) {
        uint64_t size = static_cast<uint64_t>(mine.st_size);
        if (size == 0 || size + nextRecordBytes <= rotateBytes_) return;
        // The lock makes one instance rotate; the others, waiting, then see
        // that the name has moved on and follow it instead of rotating again.
        ::flock(fd_, LOCK_EX);
        if (::lstat(path_.c_str(), &named) == 0 && sameFile(mine, named)) {
            std::error_code ec;
            fs::rename(path_, dataFile(dir_, kPreviousFileName), ec);
            if (ec) {
                ::flock(fd_, LOCK_UN);
                warnOnce("cannot start a new log: " + ec.message() + "; appending to this one");
                return;
            }
            syncDirectory(dir_);
        }
        ::flock(fd_, LOCK_UN);
    }
    // Another instance rotated it (or it was removed): go on in the file at the name.
    ::close(fd_);
    fd_ = -1;
    openFile();
}

void FileAnalyticsSink::warnOnce(const std::string& what) {
    if (warnedAtRuntime_) return;
    warnedAtRuntime_ = true;
    log().warning(path_.string() + ": " + what);
}

void FileAnalyticsSink::record(const AnalyticsEvent& event) {
    if (fd_ < 0) return;
    std::string record = encodeAnalyticsEvent(event);
    record += '\n';
    followRotation(record.size() + 1);
    if (fd_ < 0) return;

    // Held from looking at the end to ending a partial write, so that another
    // instance's record can never join an unfinished one of ours, nor ours its.
    ::flock(fd_, LOCK_EX);
    // Whatever is unfinished at the end (a crash's or another writer's torn
    // record) is ended here, so this record starts a line of its own.
    struct stat st {};
    char last = '\n';
    if (::fstat(fd_, &st) == 0 && st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) == 1 &&
        last != '\n') {
        record.insert(record.begin(), '\n');
    }

    // One write: O_APPEND places it whole after every other writer's records.
    ssize_t n;
    do {
        n = ::write(fd_, record.data(), record.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(record.size())) {
        ::flock(fd_, LOCK_UN);
        // Out of the process, the record survives the game being killed. It is
        // sent on to the disk now, but not waited for: an fsync here stalled
        // the frame of every level start and end for as long as the disk took
        // (milliseconds, far more on a busy one). The progress that matters is
        // the store's, which SQLite commits with a full sync.
#ifdef __linux__
        if (::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != ESPIPE && errno != EINVAL) {
            warnOnce(std::string("cannot flush analytics to disk: ") + std::strerror(errno));
        }
#endif
        return;
    }
    int error = errno;
    std::string what = "cannot store analytics event: ";
    if (n >= 0) {
        // Part of it got out. Cutting it off could cut another writer's records
        // too; ending it keeps it one skipped line. If even that fails, the
        // next record starts by ending it.
        ssize_t m;
        do {
            m = ::write(fd_, "\n", 1);
        } while (m < 0 && errno == EINTR);
        if (m < 0) error = errno;
        ::flock(fd_, LOCK_UN);
        what += std::to_string(n) + " of " + std::to_string(record.size()) + " bytes written";
        if (m < 0) what += std::string(" (") + std::strerror(error) + ")";
    } else {
        ::flock(fd_, LOCK_UN);
        what += std::strerror(error);
    }
    warnOnce(what);
}

}  // namespace era
