#include "engine/platform/native/sqlite_preferences.h"

#include "engine/platform/data_dir.h"
#include "engine/core/log.h"
#include "engine/platform/memory_preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <system_error>

namespace era {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInMemory =
    "playing on in memory; progress is not saved until the store can be written";
constexpr int kBusyMilliseconds = 2000;
// While already unsaved, a write only glances at the lock: the game must not
// stall a frame for each one when a backup tool holds the file for minutes.
constexpr int kRetryMilliseconds = 50;

// The store is a handful of rows, read and written a few times a level: the
// lookaside memory (120 KB) and the block of cache pages (20 of them) SQLite
// sets up for every connection by default would only cost the first frame
// their pages. Settable before SQLite's first use in the process only; after
// that SQLite keeps what it has, which changes nothing but the memory taken.
void configureSqlite() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
}

// Leaves a cached statement ready for its next use whichever way a call returns.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

int exec(sqlite3* db, const char* sql, std::string& why) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) why = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return rc;
}

int prepare(sqlite3* db, const char* sql, sqlite3_stmt** out, std::string& why) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    if (rc != SQLITE_OK) why = sqlite3_errmsg(db);
    return rc;
}

bool bindKey(sqlite3_stmt* statement, const std::string& key) {
    // SQLITE_STATIC is safe: every statement is reset before `key` goes away.
    return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

// Only SQLite's own verdict of damage moves a file aside; everything else
// (busy, locked, no permission, full disk, I/O errors) leaves it where it is.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// The rows of a damaged store that still read back: a forward and a backward
// scan, since a scan stops at the first damaged page.
std::map<std::string, int32_t> salvageRows(const fs::path& file) {
    std::map<std::string, int32_t> rows;
    constexpr uintmax_t kLargest = 64u << 20;  // far beyond any store this game writes
    std::error_code ec;
    uintmax_t size = fs::file_size(file, ec);
    if (ec || size < 100 || size > kLargest) return rows;
    std::string bytes(static_cast<size_t>(size), '\0');
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return rows;
    }
    // A file cut short still claims its old page count, and SQLite then refuses
    // its schema: claim the pages that are there, the last one padded.
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    uint32_t pageSize = (byteAt(16) << 8) | byteAt(17);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0) {
        uint32_t pages = static_cast<uint32_t>((bytes.size() + pageSize - 1) / pageSize);
        bytes.resize(size_t{pages} * pageSize, '\0');
        for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (8 * (3 - i)));
    }
    // Read from memory: nothing is written beside the damaged file.
    configureSqlite();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(bytes.data()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
        for (const char* sql : {"SELECT key, value FROM preferences",
                                "SELECT key, value FROM preferences ORDER BY key DESC"}) {
            sqlite3_stmt* scan = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &scan, nullptr) != SQLITE_OK) break;
            while (sqlite3_step(scan) == SQLITE_ROW) {
                if (sqlite3_column_type(scan, 0) != SQLITE_TEXT ||
                    sqlite3_column_type(scan, 1) != SQLITE_INTEGER) {
                    continue;
                }
                int64_t value = sqlite3_column_int64(scan, 1);
                if (!fitsInt32(value)) continue;
                std::string key(reinterpret_cast<const char*>(sqlite3_column_text(scan, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(scan, 0)));
                rows.emplace(std::move(key), static_cast<int32_t>(value));
            }
            sqlite3_finalize(scan);
        }
    }
    sqlite3_close_v2(db);
    return rows;
}

}  // namespace

SqlitePreferences::SqlitePreferences(const fs::path& dataDir)
    : dataDir_(dataDir), path_(dataFile(dataDir, kFileName)), busyMilliseconds_(kBusyMilliseconds) {
    try {
        connect(true);
    } catch (const std::exception& e) {
        close();
        failure_ = e.what();
        log().warning(path_.string() + ": " + e.what() + "; " + kInMemory);
    }
}

SqlitePreferences::SqlitePreferences(const fs::path& dataDir, Quietly)
    : dataDir_(dataDir), path_(dataFile(dataDir, kFileName)), busyMilliseconds_(0) {}

std::unique_ptr<SqlitePreferences> SqlitePreferences::openIfSound(const fs::path& dataDir) {
    std::unique_ptr<SqlitePreferences> store(new SqlitePreferences(dataDir, Quietly{}));
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(store->path_, ec))) return nullptr;
    // A journal left beside it would be rolled back by the first read: a write.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path companion = store->path_;
        companion += suffix;
        if (fs::exists(fs::symlink_status(companion, ec)) || ec.value() != ENOENT) return nullptr;
    }
    // A whole header in rollback-journal form (bytes 18 and 19 are 1), so that
    // the journal mode needs no change: anything else is the constructor's.
    int fd = ::open(store->path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    unsigned char header[100] = {};
    ssize_t got = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    static constexpr char kMagic[] = "SQLite format 3";
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
        header[18] != 1 || header[19] != 1) {
        return nullptr;
    }
    std::string why;
    // No waiting for a lock here: a locked store is the constructor's to wait for and report.
    if (store->tryOpen(why, false) != Opened::Ok || sqlite3_db_readonly(store->db_, "main") != 0) {
        store->close();
        return nullptr;
    }
    store->busyMilliseconds_ = kBusyMilliseconds;
    sqlite3_busy_timeout(store->db_, kBusyMilliseconds);
    return store;
}

SqlitePreferences::~SqlitePreferences() {
    // A last attempt that does not wait: flush() is where a caller waits and learns.
    if (!pending_.empty()) commitWaiting(0);
    close();
}

bool SqlitePreferences::connect(bool report) {
    std::string why;
    if (!ensureDirectory(dataDir_, why)) {
        failure_ = "cannot use the data folder " + dataDir_.string() + " (" + why + ")";
        if (report) warn(path_.string() + ": " + failure_ + "; " + kInMemory);
        return false;
    }
    std::error_code ec;
    bool existed = fs::exists(fs::symlink_status(path_, ec));
    switch (tryOpen(why)) {
        case Opened::Ok:
            if (!existed) syncDirectory(dataDir_);
            if (sqlite3_db_readonly(db_, "main") == 1) {
                failure_ = "the file is read-only";
                if (report) warn(path_.string() + ": " + failure_ + "; " + kInMemory);
            }
            return true;
        case Opened::Unavailable:
            failure_ = why;
            if (report) warn(path_.string() + ": " + why + "; " + kInMemory);
            return false;
        case Opened::Damaged:
            recover(why);
            return db_ != nullptr;
    }
    return false;
}

void SqlitePreferences::recover(const std::string& why) {
    close();
    // Read what survives before the file moves (from a copy in memory).
    std::map<std::string, int32_t> rows = salvageRows(path_);

    std::string message = path_.string() + ": " + why;
    std::string moveWhy;
    fs::path aside = moveAside(path_, moveWhy, {"-journal", "-wal", "-shm"});
    if (aside.empty()) {
        failure_ = moveWhy;
        warn(message + "; " + moveWhy + "; " + kInMemory);
        return;
    }
    message += "; kept it as " + aside.filename().string();
    std::string freshWhy;
    if (tryOpen(freshWhy) != Opened::Ok) {
        close();
        failure_ = "cannot start a new store: " + freshWhy;
        warn(message + "; " + failure_ + "; " + kInMemory);
        return;
    }
    syncDirectory(dataDir_);

    // The log names what was kept; a long list is cut after the first few.
    constexpr size_t kListed = 8;
    size_t listed = 0;
    std::string kept;
    bool ok = rows.empty() || exec(db_, "BEGIN IMMEDIATE", freshWhy) == SQLITE_OK;
    for (const auto& [key, value] : rows) {
        if (!ok) break;
        StatementReset reset{upsert_};
        ok = bindKey(upsert_, key) && sqlite3_bind_int(upsert_, 2, value) == SQLITE_OK &&
             sqlite3_step(upsert_) == SQLITE_DONE;
        if (++listed <= kListed) {
            kept += (kept.empty() ? "" : ", ") + key + " = " + std::to_string(value);
        }
    }
    if (listed > kListed) kept += " and " + std::to_string(listed - kListed) + " more";
    if (!rows.empty()) {
        ok = ok && exec(db_, "COMMIT", freshWhy) == SQLITE_OK;
        if (!ok) {
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
            // The rows are still in the kept copy; the game plays on with defaults.
            log().warning(message + "; started a new store but could not copy the " +
                          std::to_string(rows.size()) + " values that read back (" + kept +
                          ") into it");
            return;
        }
        for (const auto& [key, value] : rows) known_[key] = value;
        log().warning(message + " and started a new store with the " + std::to_string(rows.size()) +
                      " values that still read back: " + kept);
        return;
    }
    log().warning(message + " and started with default preferences (nothing in it read back)");
}

SqlitePreferences::Opened SqlitePreferences::tryOpen(std::string& why, bool mayWrite) {
    close();
    std::error_code ec;
    // A link would take the store, or SQLite's journal written beside it, to a
    // file that is not ours.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::path companion = path_;
        companion += suffix;
        if (fs::is_symlink(fs::symlink_status(companion, ec))) {
            why = (*suffix ? companion.filename().string() + " is" : std::string("is")) +
                  " a symbolic link; not following it";
            return Opened::Unavailable;
        }
    }
    fs::file_status status = fs::symlink_status(path_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = fs::is_directory(status) ? "is a folder, not a file" : "is not a regular file";
        return Opened::Unavailable;
    }

    // SQLite takes a file shorter than its header for an empty database and
    // would write over it; anything that is not ours must be kept instead.
    if (fs::exists(status)) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return Opened::Unavailable;
        }
        static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
        char header[sizeof kMagic] = {};
        ssize_t got = ::pread(fd, header, sizeof header, 0);
        int readErrno = errno;
        ::close(fd);
        if (got < 0) {
            why = std::string("cannot be read: ") + std::strerror(readErrno);
            return Opened::Unavailable;
        }
        if (got > 0 && (got < static_cast<ssize_t>(sizeof header) ||
                        std::memcmp(header, kMagic, sizeof kMagic) != 0)) {
            why = "file is not a database";
            return Opened::Damaged;
        }
    }

    configureSqlite();
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return isDamage(rc) ? Opened::Damaged : Opened::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyMilliseconds_);

    // SQLite reads the file lazily: the first statement is what finds a file
    // that is not a database, and quick_check finds one that is cut short.
    rc = mayWrite ? exec(db_, "PRAGMA journal_mode=DELETE", why) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = exec(db_, "PRAGMA synchronous=FULL", why);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        rc = prepare(db_, "PRAGMA quick_check", &check, why);
        if (rc == SQLITE_OK) {
            int step = sqlite3_step(check);
            if (step != SQLITE_ROW) {
                rc = step;
                why = sqlite3_errmsg(db_);
            } else {
                const unsigned char* text = sqlite3_column_text(check, 0);
                std::string result = text ? reinterpret_cast<const char*>(text) : "";
                if (result != "ok") {
                    for (char& c : result) {
                        if (c == '\n') c = ' ';
                    }
                    why = "database is damaged (" + result + ")";
                    rc = SQLITE_CORRUPT;
                }
            }
            sqlite3_finalize(check);
        }
    }
    if (rc == SQLITE_OK && mayWrite) {
        rc = exec(db_,
                  "CREATE TABLE IF NOT EXISTS preferences ("
                  "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
                  why);
    }
    if (rc == SQLITE_OK) {
        rc = prepare(db_, "SELECT value FROM preferences WHERE key = ?1", &select_, why);
    }
    if (rc == SQLITE_OK) {
        rc = prepare(db_,
                     "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                     &upsert_, why);
    }
    if (rc == SQLITE_OK) return Opened::Ok;
    close();
    return isDamage(rc) ? Opened::Damaged : Opened::Unavailable;
}

void SqlitePreferences::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SqlitePreferences::Read SqlitePreferences::readStored(const std::string& key, int32_t& value,
                                                      int32_t defaultValue) {
    if (!db_) return Read::Failed;
    StatementReset reset{select_};
    if (!bindKey(select_, key)) return Read::Failed;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_DONE) return Read::Absent;
    if (rc != SQLITE_ROW) {
        failure_ = sqlite3_errmsg(db_);
        return Read::Failed;
    }
    if (sqlite3_column_type(select_, 0) == SQLITE_INTEGER) {
        int64_t stored = sqlite3_column_int64(select_, 0);
        if (fitsInt32(stored)) {
            value = static_cast<int32_t>(stored);
            return Read::Found;
        }
        if (firstReport(key)) {
            log().warning(path_.string() + ": \"" + key + "\" holds " + std::to_string(stored) +
                          ", which does not fit a 32-bit integer; using " +
                          std::to_string(defaultValue) + " until it is stored again");
        }
    } else if (firstReport(key)) {
        log().warning(path_.string() + ": \"" + key +
                      "\" holds something that is not a whole number; using " +
                      std::to_string(defaultValue) + " until it is stored again");
    }
    return Read::Unusable;
}

void SqlitePreferences::readFailed(const std::string& key) {
    // Without a file there is nothing to read: the open already said so.
    if (!db_) return;
    warnOnce(path_.string() + ": cannot read preference \"" + key + "\": " + failure_ +
             "; using the last value read, else the default");
}

void SqlitePreferences::changeUnsaved(const std::string& key) {
    warnOnce(path_.string() + ": cannot save preference \"" + key + "\": " + failure_ + "; " +
             kInMemory);
}

bool SqlitePreferences::commitPending(Commit why) {
    bool unsaved = why == Commit::ChangeWhileUnsaved ||
                   (why == Commit::Change && (!db_ || !failure_.empty()));
    return commitWaiting(unsaved ? kRetryMilliseconds : kBusyMilliseconds);
}

bool SqlitePreferences::commitWaiting(int busyMilliseconds) {
    busyMilliseconds_ = busyMilliseconds;
    bool ok = commitPendingNow();
    // Once unsaved, reads and writes only glance at a lock until a write gets through.
    busyMilliseconds_ = ok ? kBusyMilliseconds : kRetryMilliseconds;
    if (db_) sqlite3_busy_timeout(db_, busyMilliseconds_);
    return ok;
}

bool SqlitePreferences::commitPendingNow() {
    // No file, or one opened read-only: look again, the cause may have gone.
    if ((!db_ || sqlite3_db_readonly(db_, "main") == 1) && !connect(false)) return false;
    if (sqlite3_db_readonly(db_, "main") == 1) {
        failure_ = "the file is read-only";
        return false;
    }
    sqlite3_busy_timeout(db_, busyMilliseconds_);

    std::string why;
    // IMMEDIATE: the write lock from the first read on, so another instance
    // cannot write between this read and this write.
    if (exec(db_, "BEGIN IMMEDIATE", why) != SQLITE_OK) {
        failure_ = why;
        return false;
    }
    std::vector<std::pair<std::string, int32_t>> written;
    bool ok = true;
    for (const auto& [key, pending] : pending_) {
        int32_t current = pending.defaultValue;
        if (readStored(key, current, pending.defaultValue) == Read::Failed) {
            ok = false;
            break;
        }
        std::optional<int32_t> next = applyChanges(pending.changes, current);
        if (!next) continue;
        StatementReset reset{upsert_};
        int rc = bindKey(upsert_, key) ? sqlite3_bind_int(upsert_, 2, *next) : SQLITE_ERROR;
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE) {
            failure_ = sqlite3_errmsg(db_);
            ok = false;
            break;
        }
        written.emplace_back(key, *next);
    }
    if (ok && exec(db_, "COMMIT", why) != SQLITE_OK) {
        failure_ = why;
        ok = false;
    }
    if (!ok) {
        // After a failed COMMIT SQLite may already have rolled back itself.
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK", why);
        return false;
    }
    pending_.clear();
    failure_.clear();
    for (const auto& [key, value] : written) {
        known_[key] = value;
        tracePreferenceWrite(key, value);
    }
    return true;
}

}  // namespace era
