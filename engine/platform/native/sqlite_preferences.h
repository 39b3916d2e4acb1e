// sqlite_preferences.h - the desktop preferences store: SQLite in the data folder.
//
//   SqlitePreferences prefs(dataDir);           // opens or creates dataDir/prefs.sqlite
//   int level = prefs.getInt("level", 0);
//   prefs.update("level", 0, [](int32_t v) { return v + 1; });  // one transaction
//   if (!prefs.flush()) ...;                    // at exit: something was not saved
//
// Each write is its own transaction under a rollback journal with
// synchronous=FULL, so a value traced as stored survives a crash or a power
// cut. update() holds the write lock from its read to its write (BEGIN
// IMMEDIATE), so several instances sharing a data folder never lose a change.
// Writes are rare (a few per level), which is why the simpler single-file
// journal wins over WAL here.
//
// Failure is never fatal and never costs a sound file:
// - Damaged (SQLite reports it corrupt or not a database, or quick_check
//   fails): one warning, the file is renamed to prefs.sqlite.corrupt-<n>
//   (never deleted), and a fresh store starts with the rows that still read
//   back from it.
// - Unavailable (locked by another process, unreadable, read-only, a folder or
//   a symbolic link in its place, a full disk): one warning and the run goes on
//   from memory: reads see what could be read, else the defaults. The changes
//   are kept as changes and tried again at each later write and by flush(), so
//   an increment made while locked out lands on the stored value, not on a
//   default.
// - A stored value that does not fit 32 bits (or is not an integer) reads as
//   the default with one warning and stays as it is until the key is written.
#pragma once

#include "engine/platform/pending_preferences.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace era {

class SqlitePreferences : public PendingPreferences {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    explicit SqlitePreferences(const std::filesystem::path& dataDir);
    // The store in `dataDir` opened ahead of its first use (on another thread,
    // while the scene loads), changing nothing and saying nothing: nullptr
    // whenever the constructor would have something to create, mend, wait for
    // or warn about (no folder or file yet, a journal beside it, a link, a file
    // that is not a sound store, a lock, a read-only file), which is then left
    // to it. Only the thread that opened it uses it until it is handed over.
    static std::unique_ptr<SqlitePreferences> openIfSound(const std::filesystem::path& dataDir);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    // flush() waits out a lock as long as a write does.

    // True while the file is open and holds every change of this run.
    bool durable() const { return db_ != nullptr && pending_.empty(); }
    // Why the last write or open failed ("" when nothing did).
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& path() const { return path_; }

private:
    enum class Opened { Ok, Damaged, Unavailable };
    struct Quietly {};
    SqlitePreferences(const std::filesystem::path& dataDir, Quietly);

    // Opens the file, moving a damaged one aside; `report` warns when it cannot.
    // True when a store is open.
    bool connect(bool report);
    // `mayWrite` false: neither set the journal mode nor create the table (a
    // store without it fails to open).
    Opened tryOpen(std::string& why, bool mayWrite = true);
    void recover(const std::string& why);
    void close();
    Read readStored(const std::string& key, int32_t& value, int32_t defaultValue) override;
    bool commitPending(Commit why) override;
    void readFailed(const std::string& key) override;
    void changeUnsaved(const std::string& key) override;
    // Writes every pending change in one transaction; traces each key written.
    bool commitWaiting(int busyMilliseconds);
    bool commitPendingNow();

    std::filesystem::path dataDir_;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string failure_;
    int busyMilliseconds_;  // how long a statement waits for another process's lock
};

}  // namespace era
