#include "engine/platform/native/sqlite_preferences.h"

#include "engine/platform/data_dir.h"
#include "engine/platform/log.h"
#include "engine/platform/memory_preferences.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>

namespace era {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInMemoryOnly = "preferences last only for this run";

// Leaves a cached statement ready for its next use whichever way a call returns.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

bool exec(sqlite3* db, const char* sql, std::string& why) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    why = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt** out, std::string& why) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) {
        return true;
    }
    why = sqlite3_errmsg(db);
    return false;
}

bool bindKey(sqlite3_stmt* statement, const std::string& key) {
    // SQLITE_STATIC is safe: every statement is reset before `key` goes away.
    return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

}  // namespace

SqlitePreferences::SqlitePreferences(const fs::path& dataDir) {
    try {
        openOrRecover(dataDir);
    } catch (const std::exception& e) {
        close();
        log().warning(path_.string() + ": " + e.what() + "; " + kInMemoryOnly);
    }
}

SqlitePreferences::~SqlitePreferences() {
    close();
}

void SqlitePreferences::openOrRecover(const fs::path& dataDir) {
    path_ = dataFile(dataDir, kFileName);
    std::string why;
    if (!ensureDirectory(dataDir, why)) {
        log().warning(path_.string() + ": cannot use the data folder " + dataDir.string() + " (" +
                      why + "); " + kInMemoryOnly);
        return;
    }
    std::error_code ec;
    bool existed = fs::exists(fs::symlink_status(path_, ec));
    if (tryOpen(why)) {
        if (!existed) syncDirectory(dataDir);
        return;
    }

    // Damaged or unusable: keep the old file for whoever wants to look at it.
    std::string message = path_.string() + ": " + why;
    std::string moveWhy;
    fs::path aside = moveAside(path_, moveWhy, {"-journal", "-wal", "-shm"});
    if (aside.empty()) {
        log().warning(message + "; " + moveWhy + "; " + kInMemoryOnly);
        return;
    }
    message += "; kept it as " + aside.filename().string();
    std::string freshWhy;
    if (!tryOpen(freshWhy)) {
        log().warning(message + "; cannot start a new one: " + freshWhy + "; " + kInMemoryOnly);
        return;
    }
    syncDirectory(dataDir);
    log().warning(message + " and started with default preferences");
}

bool SqlitePreferences::tryOpen(std::string& why) {
    std::error_code ec;
    fs::file_status status = fs::status(path_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = fs::is_directory(status) ? "is a folder, not a file" : "is not a regular file";
        return false;
    }

    // SQLite takes a file shorter than its header for an empty database and
    // would write over it; anything that is not ours must be kept instead.
    if (fs::exists(status)) {
        uintmax_t size = fs::file_size(path_, ec);
        if (ec) {
            why = "cannot be read: " + ec.message();
            return false;
        }
        static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
        char header[sizeof kMagic] = {};
        if (size > 0) {
            std::ifstream in(path_, std::ios::binary);
            in.read(header, sizeof header);
            if (!in || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
                why = !in.is_open() ? "cannot be read" : "file is not a database";
                return false;
            }
        }
    }

    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);

    // SQLite reads the file lazily: the first statement is what finds a file
    // that is not a database, and quick_check finds one that is cut short.
    bool ok =
        exec(db_, "PRAGMA journal_mode=DELETE", why) && exec(db_, "PRAGMA synchronous=FULL", why);
    if (ok) {
        sqlite3_stmt* check = nullptr;
        ok = prepare(db_, "PRAGMA quick_check", &check, why);
        if (ok) {
            rc = sqlite3_step(check);
            if (rc != SQLITE_ROW) {
                why = sqlite3_errmsg(db_);
                ok = false;
            } else {
                const unsigned char* text = sqlite3_column_text(check, 0);
                std::string result = text ? reinterpret_cast<const char*>(text) : "";
                if (result != "ok") {
                    for (char& c : result) {
                        if (c == '\n') c = ' ';
                    }
                    why = "database is damaged (" + result + ")";
                    ok = false;
                }
            }
            sqlite3_finalize(check);
        }
    }
    ok = ok &&
         exec(db_,
              "CREATE TABLE IF NOT EXISTS preferences ("
              "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
              why) &&
         prepare(db_, "SELECT value FROM preferences WHERE key = ?1", &select_, why) &&
         prepare(db_,
                 "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 &upsert_, why);
    if (!ok) close();
    return ok;
}

void SqlitePreferences::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqlitePreferences::warnOnce(const std::string& what) {
    if (warnedAtRuntime_) return;
    warnedAtRuntime_ = true;
    log().warning(path_.string() + ": " + what);
}

bool SqlitePreferences::readStored(const std::string& key, int32_t& value) {
    if (!db_) return false;
    StatementReset reset{select_};
    if (!bindKey(select_, key)) return false;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int(select_, 0);
        return true;
    }
    if (rc != SQLITE_DONE) {
        warnOnce("cannot read preference \"" + key + "\": " + sqlite3_errmsg(db_) +
                 "; using defaults where it fails");
    }
    return false;
}

int32_t SqlitePreferences::getInt(const std::string& key, int32_t defaultValue) {
    if (auto it = memory_.find(key); it != memory_.end()) return it->second;
    int32_t value = defaultValue;
    return readStored(key, value) ? value : defaultValue;
}

bool SqlitePreferences::hasKey(const std::string& key) {
    if (memory_.count(key) != 0) return true;
    int32_t unused = 0;
    return readStored(key, unused);
}

void SqlitePreferences::setInt(const std::string& key, int32_t value) {
    tracePreferenceWrite(key, value);
    if (db_) {
        StatementReset reset{upsert_};
        int rc = bindKey(upsert_, key) ? sqlite3_bind_int(upsert_, 2, value) : SQLITE_ERROR;
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
        if (rc == SQLITE_DONE) {
            memory_.erase(key);  // the file holds it now
            return;
        }
        warnOnce("cannot save preference \"" + key + "\": " + sqlite3_errmsg(db_) +
                 "; unsaved values last only for this run");
    }
    memory_[key] = value;
}

}  // namespace era
