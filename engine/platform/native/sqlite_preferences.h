// sqlite_preferences.h - the desktop preferences store: SQLite in the data folder.
//
//   SqlitePreferences prefs(dataDir);           // opens or creates dataDir/prefs.sqlite
//   int level = prefs.getInt("level", 0);
//   prefs.setInt("level", level + 1);           // on disk when this returns
//
// Each set is its own transaction under a rollback journal with
// synchronous=FULL, so a value that setInt has returned for survives a crash or
// a power cut. Writes are rare (a few per level), which is why the simpler
// single-file journal wins over WAL here: no -wal/-shm companions to lose track
// of when a damaged file is moved aside.
//
// Failure is never fatal. A file that is damaged, cut short, not a database or
// not a file at all is reported in one warning, renamed to
// prefs.sqlite.corrupt-<n> (never deleted) and replaced by a fresh store. If no
// store can be opened at all, the values live in memory for the rest of the run
// (durable() is false). A write that fails later is warned about once and kept
// in memory, so the game still sees what it set.
#pragma once

#include "engine/platform/interfaces.h"

#include <filesystem>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace era {

class SqlitePreferences : public PreferencesStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    explicit SqlitePreferences(const std::filesystem::path& dataDir);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

    // True while values reach the file; false once the store fell back to memory.
    bool durable() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

private:
    void openOrRecover(const std::filesystem::path& dataDir);
    bool tryOpen(std::string& why);
    void close();
    // Looks `key` up on disk: true with `value` set if found. False if absent or unreadable.
    bool readStored(const std::string& key, int32_t& value);
    void warnOnce(const std::string& what);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    // Values that could not be written (or all of them, without a file). They
    // shadow the file, so a failed write still reads back for this run.
    std::map<std::string, int32_t, std::less<>> memory_;
    bool warnedAtRuntime_ = false;
};

}  // namespace era
