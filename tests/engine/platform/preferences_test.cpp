/*
 * Runs one set of checks against the in-memory and the SQLite preference stores, then drives the
 * SQLite one through damaged, locked, unwritable and redirected files. Helpers write a file of
 * known layout, damage or lock it, and hand it to a new store. The tests then compare what the
 * store reads, how many warnings it logged, and what a separate connection or a raw byte read
 * finds on disk. The warning count is shared by the stores a test opens, so expected counts add up
 * across reopenings unless the test resets the log.
 */
#include "engine/platform/memory_preferences.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "platform_test_support.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace era::test {
namespace {

// Keys a careless implementation would splice into SQL.
const std::map<std::string, int32_t> kAwkwardKeys = {
    {"level", 1},
    {"it's", 2},
    {"\"quoted\"", 3},
    {"a; DROP TABLE preferences; --", 4},
    {"x') ; DELETE FROM preferences; --", 5},
    {"?1", 6},
    {"", 7},
    {"\xc3\xa9re 2", 8},
};

// ---- Behaviour every store shares -------------------------------------------

using StoreFactory = std::function<std::unique_ptr<PreferencesStore>(const fs::path&)>;

// The parameter is a factory, not a type, because the stores are built differently: one needs a
// folder and the other takes nothing.
class PreferencesStoreTest : public PlatformTest,
                             public ::testing::WithParamInterface<StoreFactory> {
protected:
    std::unique_ptr<PreferencesStore> open() { return GetParam()(temp_.path()); }
};

TEST_P(PreferencesStoreTest, MissingKeysGiveTheDefaultAndSetValuesReadBack) {
    auto store = open();
    // The read with a default comes before the hasKey check, so a store that saved the default on
    // a failed lookup would fail here.
    EXPECT_EQ(store->getInt("level", 7), 7);
    EXPECT_FALSE(store->hasKey("level"));

    store->setInt("level", 3);
    EXPECT_EQ(store->getInt("level", 7), 3);
    EXPECT_TRUE(store->hasKey("level"));
    store->setInt("level", -1);
    EXPECT_EQ(store->getInt("level", 7), -1);

    store->setInt("min", std::numeric_limits<int32_t>::min());
    store->setInt("max", std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->getInt("min", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->getInt("max", 0), std::numeric_limits<int32_t>::max());
    EXPECT_FALSE(store->hasKey("Level")) << "keys are case-sensitive";
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_P(PreferencesStoreTest, SqlLookingKeysAreJustKeys) {
    auto store = open();
    // All keys are written before any is read, so a key that removed or overwrote another key's
    // entry shows up in the second loop. The default of -100 is none of the stored values, so a
    // lost key cannot pass by accident.
    for (const auto& [key, value] : kAwkwardKeys) store->setInt(key, value);
    for (const auto& [key, value] : kAwkwardKeys) {
        EXPECT_EQ(store->getInt(key, -100), value) << "key [" << key << "]";
    }
    // "x" is what would remain of the fifth awkward key if it were cut at its quote.
    EXPECT_FALSE(store->hasKey("x"));
    EXPECT_EQ(log().warningCount(), 0u);
}

// More new keys than a store may keep room for, short and long ones, each its own.
TEST_P(PreferencesStoreTest, ManyNewKeysOfAnyLengthReadBackAndOthersStayAbsent) {
    auto store = open();
    // Key lengths run from 2 characters ("k0") to 120 ("k39" plus 117 times 'x'). The number after
    // "k" keeps them distinct.
    const auto key = [](int i) { return "k" + std::to_string(i) + std::string(static_cast<size_t>(i * 3), 'x'); };
    for (int i = 0; i < 40; ++i) store->setInt(key(i), i * 10);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(store->getInt(key(i), -1), i * 10) << key(i);
        EXPECT_TRUE(store->hasKey(key(i)));
    }
    // Neither key was written: "k40" is one past the last index, and the empty key would match if
    // a lookup ignored length.
    EXPECT_FALSE(store->hasKey(""));
    EXPECT_FALSE(store->hasKey("k40"));
}

TEST_P(PreferencesStoreTest, EverySetIsTracedWithKeyAndValue) {
    startTrace();
    trace().setClock(12, 0.4, 0.5);
    auto store = open();
    store->setInt("level", 2);
    store->setInt("it's", -5);
    store->getInt("level", 0);  // reads are not traced

    // The trace is still open while its file is parsed, so each line must have reached the file by
    // the time the set returned.
    auto lines = traced("prefs");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["key"], "level");
    EXPECT_EQ(lines[0]["value"], 2);
    EXPECT_EQ(lines[0]["frame"], 12);
    EXPECT_DOUBLE_EQ(lines[0]["t"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(lines[0]["rt"].get<double>(), 0.5);
    EXPECT_EQ(lines[1]["key"], "it's");
    EXPECT_EQ(lines[1]["value"], -5);
    // The trace is shared by the tests in this process and TearDown only closes it, so the clock
    // is put back to zero here.
    trace().setClock(0, 0, 0);
}

// The name suffix is chosen by position: 0 gives Memory and anything else gives Sqlite. A third
// store needs its own name in the lambda, because gtest requires unique names within a suite.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesStoreTest,
                         ::testing::Values(StoreFactory([](const fs::path&) {
                                               return std::make_unique<MemoryPreferences>();
                                           }),
                                           StoreFactory([](const fs::path& dir) {
                                               return std::make_unique<SqlitePreferences>(dir);
                                           })),
                         [](const auto& info) { return info.index == 0 ? "Memory" : "Sqlite"; });

// ---- The SQLite store on disk ------------------------------------------------

class SqlitePreferencesTest : public PlatformTest {
protected:
    fs::path file() const { return temp_ / SqlitePreferences::kFileName; }

    // What the file holds, read with a connection of our own.
    std::map<std::string, int64_t> rowsOnDisk() {
        std::map<std::string, int64_t> rows;
        sqlite3* db = nullptr;
        // EXPECT is used because gtest's ASSERT macros cannot appear in a function that returns a
        // value. The read-only flag comes without the create flag, so looking at a missing file
        // does not make one.
        EXPECT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM preferences", -1, &s, nullptr),
                  SQLITE_OK);
        // After a failed prepare the statement is still null. The loop is then skipped and the
        // caller gets an empty map next to the recorded failure.
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
            // Values are kept as 64-bit, so a row such as 4294967297 is reported as stored and not
            // narrowed.
            rows[key] = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(SqlitePreferencesTest, ValuesSurviveReopeningStoredUnderTheirOwnKeys) {
    {
        SqlitePreferences store(temp_.path());
        EXPECT_TRUE(store.durable());
        for (const auto& [key, value] : kAwkwardKeys) store.setInt(key, value);
        store.setInt("level", 9);  // overwrite, not a second row
    }
    // The first store was destroyed at the end of its block, so what this one returns has to come
    // from the file.
    SqlitePreferences reopened(temp_.path());
    std::map<std::string, int32_t> expected = kAwkwardKeys;
    expected["level"] = 9;
    for (const auto& [key, value] : expected) EXPECT_EQ(reopened.getInt(key, -100), value) << key;

    using Rows = std::map<std::string, int64_t>;
    // Comparing whole maps also catches rows that should not exist. The expected values are
    // widened to 64 bits to match what rowsOnDisk returns.
    EXPECT_EQ(rowsOnDisk(), Rows(expected.begin(), expected.end()));
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_F(SqlitePreferencesTest, ASetIsOnDiskWhenItReturns) {
    // The child stops without closing anything, as a crash would.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The store is allocated and never deleted, and _exit skips static destructors and exit
        // handlers. Nothing gets a chance to write late, so the parent sees only what each setInt
        // had stored by itself.
        auto* store = new SqlitePreferences(temp_.path());
        store->setInt("level", 4);
        store->setInt("level", 5);
        _exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child is gone, with any file locks it held, before the parent
    // opens the same file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    SqlitePreferences store(temp_.path());
    EXPECT_EQ(store.getInt("level", 0), 5);
    EXPECT_EQ(log().warningCount(), 0u);
}

// ---- Damaged, locked and odd stores, on both backends ----------------------

// What a damaged store leaves the player: `kept` everything, `salvaged` the
// rows that still read back (into a fresh store), `defaulted` nothing of a key.
enum class Outcome { Kept, Salvaged, Defaulted };

struct StoreCase {
    const char* name;
    std::function<void(const fs::path& file)> damage;
    Outcome outcome;
    int32_t level;        // what "level" reads as afterwards (57 stored; 0 default)
    int32_t coins;        // what "coins" reads as afterwards (5 stored)
    bool movedAside;      // the file is renamed to prefs.sqlite.corrupt-1, byte for byte
    const char* warning;  // in the one warning
    // gtest finds this by argument-dependent lookup and prints the case's name; without it a
    // failure would show the struct as raw bytes.
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

// Page n starts at byte (n - 1) * kPageSize, so 4 * kPageSize = 16384 is the first byte of page 5,
// the last one in the file writeStore makes.
constexpr int kPageSize = 4096;

// A store in the format players have on disk: level 57, coins 5 and enough
// other rows for four leaf pages. "coins" and "level" sort first, so they sit
// on the first leaf (page 3); the last leaf is page 5.
void writeStore(const fs::path& file, const char* extraSql = "") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql =
        "BEGIN; CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"
        " WITHOUT ROWID; INSERT INTO preferences VALUES ('coins', 5), ('level', 57);";
    // Counting from 1000 gives every pad key four digits, so 'pad-1000' to 'pad-1599' sort in the
    // order they are inserted, all after 'coins' and 'level'.
    for (int i = 0; i < 600; ++i) {
        sql += "INSERT INTO preferences VALUES ('pad-" + std::to_string(1000 + i) + "', " +
               std::to_string(i) + ");";
    }
    // The extra SQL runs inside the same transaction and must end with a semicolon, since COMMIT
    // is appended directly after it.
    sql += extraSql;
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The damage cases address pages by byte offset. If the rows came to another number of pages,
    // those offsets would hit something else, so the size is pinned to 20480 bytes. A failed
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(fs::file_size(file), 5u * kPageSize) << "the layout the cases below damage";
}

// Starts from a valid store, so the edit is the only thing wrong with the file. The edit may
// change the length as well as the bytes, because the whole file is written back.
void rewrite(const fs::path& file, const std::function<void(std::string&)>& edit) {
    writeStore(file);
    std::string bytes = readBytes(file);
    edit(bytes);
    writeBytes(file, bytes);
}

// A fixed seed gives the same 8192 bytes on each run. The top byte of x is used because the low
// bits of this kind of generator repeat after short periods. The first byte comes out as 0xd3,
// whereas an SQLite database begins with the letter S.
void writeGarbage(const fs::path& file) {
    std::string bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 8192; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += static_cast<char>(x >> 24);
    }
    writeBytes(file, bytes);
}

// Another process's lock: a second connection holding an exclusive transaction.
struct Locker {
    sqlite3* db = nullptr;
    explicit Locker(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // EXCLUSIVE takes the lock at once instead of at the first write and, with a rollback
        // journal, shuts out readers as well as writers.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Locker() { release(); }
    // Can be called twice: db is null after the first call, and closing a null connection does
    // nothing. The destructor relies on this when a test has already let go of the lock.
    void release() {
        if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
};

class SqliteStoreCaseTest : public SqlitePreferencesTest,
                            public ::testing::WithParamInterface<StoreCase> {};

TEST_P(SqliteStoreCaseTest, WarnsOnceAndKeepsSalvagesOrDefaultsAsItShould) {
    const StoreCase& c = GetParam();
    c.damage(file());
    // symlink_status looks at the entry itself. It is false for the folder case, which has no
    // bytes to read, so `before` stays empty there.
    bool wasFile = fs::is_regular_file(fs::symlink_status(file()));
    std::string before = wasFile ? readBytes(file()) : "";
    fs::path aside = temp_ / "prefs.sqlite.corrupt-1";
    // Reset after the damage is done, so the counts below belong to the store alone.
    log().reset();
    {
        SqlitePreferences store(temp_.path());
        EXPECT_EQ(store.getIntAtLeast("level", 0, 0), c.level);  // as the game reads it
        EXPECT_EQ(store.getInt("coins", 0), c.coins);
        // The count is checked only after this repeated read, so a store that warned on each read
        // would fail.
        EXPECT_EQ(store.getIntAtLeast("level", 0, 0), c.level) << "a second read";
        // An empty string marks a case that expects no warning; the test looks at its first
        // character.
        if (*c.warning) {
            EXPECT_EQ(log().warningCount(), 1u) << log().lastWarning();
            EXPECT_NE(log().lastWarning().find(c.warning), std::string::npos)
                << log().lastWarning();
        } else {
            EXPECT_EQ(log().warningCount(), 0u) << log().lastWarning();
        }
        EXPECT_EQ(fs::exists(aside), c.movedAside);
        if (c.movedAside) {
            EXPECT_EQ(readBytes(aside), before) << "the old file is kept byte for byte";
            EXPECT_NE(log().lastWarning().find("corrupt-1"), std::string::npos);
            EXPECT_NE(log().lastWarning().find(file().string()), std::string::npos);
        }
        // A damaged file is replaced at once; only a folder in its place leaves no store.
        EXPECT_EQ(store.durable(), wasFile);
    }
    // Checked after the store is destroyed, so a write on closing would show too. Cases that moved
    // the file aside are left out because a new store now has that name.
    if (!c.movedAside && wasFile) {
        EXPECT_EQ(readBytes(file()), before) << "reading never changes the file";
    }
}

// Damage at the end of the file spares the first leaf: level and coins survive.
const StoreCase kSqliteCases[] = {
    {"Intact", [](const fs::path& f) { writeStore(f); }, Outcome::Kept, 57, 5, false, ""},
    {"Garbage", writeGarbage, Outcome::Defaulted, 0, 0, true, "nothing in it read back"},
    {"CutToOneByte", [](const fs::path& f) { rewrite(f, [](std::string& b) { b.resize(1); }); },
     Outcome::Defaulted, 0, 0, true, "not a database"},
    {"CutAfterFourPages",
     [](const fs::path& f) { rewrite(f, [](std::string& b) { b.resize(4 * kPageSize); }); },
     Outcome::Salvaged, 57, 5, true, "still read back"},
    {"LastPageZeroed",
     [](const fs::path& f) {
         rewrite(f, [](std::string& b) { std::fill(b.begin() + 4 * kPageSize, b.end(), '\0'); });
     },
     Outcome::Salvaged, 57, 5, true, "still read back"},
    {"HeaderPageZeroed",
     [](const fs::path& f) {
         // Page 1 holds the file header and the schema. With it gone nothing describes the table,
         // so the rows are lost to the reader although their own pages are untouched.
         rewrite(f, [](std::string& b) { std::fill(b.begin(), b.begin() + kPageSize, '\0'); });
     },
     Outcome::Defaulted, 0, 0, true, "not a database"},
    {"FlippedBitsInALeafHeader",
     [](const fs::path& f) {
         rewrite(f, [](std::string& b) {
             // Starts at 1 to leave byte 0, the page type, alone. The page still claims to be a
             // leaf, but its cell count and offsets, in bytes 1 to 7, are wrong.
             for (int i = 1; i < 8; ++i) b[4 * kPageSize + i] ^= 0x5a;
         });
     },
     Outcome::Salvaged, 57, 5, true, "still read back"},
    {"FolderInItsPlace",
     [](const fs::path& f) {
         fs::create_directories(f);
         writeBytes(f / "keep.txt", "mine");
     },
     Outcome::Defaulted, 0, 0, false, "is a folder"},
    {"LevelTooBigFor32Bits",
     [](const fs::path& f) {
         // 4294967297 is 2^32 + 1. Cut to 32 bits it would read as 1, a believable level, so the
         // expected 0 shows that the value is refused and not truncated.
         writeStore(f, "UPDATE preferences SET value = 4294967297 WHERE key = 'level';");
     },
     Outcome::Defaulted, 0, 5, false, "\"level\" holds 4294967297, which does not fit"},
    {"LevelBelowZero",
     [](const fs::path& f) {
         // -1 fits an int32 and getInt would return it. The default and the warning come from
         // reading with getIntAtLeast and a floor of 0.
         writeStore(f, "UPDATE preferences SET value = -1 WHERE key = 'level';");
     },
     Outcome::Defaulted, 0, 5, false, "\"level\" holds -1"},
    {"LevelValueIsText",
     [](const fs::path& f) {
         // SQLite keeps 'two' as text even in an INTEGER column, because only text that looks like
         // a number is converted.
         writeStore(f, "UPDATE preferences SET value = 'two' WHERE key = 'level';");
     },
     Outcome::Defaulted, 0, 5, false, "not a whole number"},
};

INSTANTIATE_TEST_SUITE_P(Files, SqliteStoreCaseTest, ::testing::ValuesIn(kSqliteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePreferencesTest, AnUnusableValueStaysUntilTheGameWritesTheKey) {
    writeStore(file(), "UPDATE preferences SET value = 4294967297 WHERE key = 'level';");
    {
        SqlitePreferences store(temp_.path());
        EXPECT_EQ(store.getInt("level", 0), 0);
        // The row exists even though its value cannot be used, so hasKey and getInt answer
        // differently here.
        EXPECT_TRUE(store.hasKey("level"));
        EXPECT_EQ(rowsOnDisk().at("level"), 4294967297);
        // The update starts from the default, 0 + 1 = 1. Starting from the truncated value would
        // give 2.
        EXPECT_EQ(store.update("level", 0, [](int32_t v) { return v + 1; }), 1);
    }
    EXPECT_EQ(rowsOnDisk().at("level"), 1);
    EXPECT_EQ(log().warningCount(), 1u);
}

TEST_F(SqlitePreferencesTest, ALockedStoreIsKeptAndTheRunsChangesLandOnItOnceTheLockGoes) {
    writeStore(file());
    std::string before = readBytes(file());
    Locker lock(file());
    startTrace();
    SqlitePreferences store(temp_.path());
    EXPECT_EQ(log().warningCount(), 1u);
    EXPECT_NE(log().lastWarning().find("locked"), std::string::npos) << log().lastWarning();
    EXPECT_FALSE(store.durable());
    EXPECT_EQ(store.getInt("level", 0), 0) << "nothing could be read: the default";

    // Two wins while locked out: the player sees them, the trace says unsaved.
    EXPECT_EQ(store.update("level", 0, [](int32_t v) { return v + 1; }), 1);
    store.setInt("retrylevel", 4);
    EXPECT_EQ(store.update("level", 0, [](int32_t v) { return v + 1; }), 2);
    EXPECT_EQ(store.getInt("level", 0), 2);
    EXPECT_FALSE(store.flush()) << "still locked";
    auto unsaved = traced("prefs");
    ASSERT_EQ(unsaved.size(), 3u);
    // The fallback is true, so a line without a "saved" field fails the check.
    for (const auto& line : unsaved) EXPECT_EQ(line.value("saved", true), false) << line;
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_FALSE(fs::exists(temp_ / "prefs.sqlite.corrupt-1"));

    lock.release();
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(store.durable());
    // The changes are applied again to what the file holds, 57 + 1 + 1 = 59. Writing the 2 shown
    // during the lock would have wiped out the stored progress.
    EXPECT_EQ(rowsOnDisk().at("level"), 59) << "the two wins count on top of the stored 57";
    EXPECT_EQ(rowsOnDisk().at("retrylevel"), 4);
    auto saved = traced("prefs");
    // Three unsaved lines plus one per key when the changes land. Both updates of "level" are
    // folded into a single line carrying the final value.
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[3]["key"], "level");
    EXPECT_EQ(saved[3]["value"], 59);
    EXPECT_FALSE(saved[3].contains("saved"));
    EXPECT_EQ(log().warningCount(), 1u);
}

TEST_F(SqlitePreferencesTest, AFileThisUserCannotReadOrWriteIsKept) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads and writes whatever the file's mode says";
    struct Case {
        fs::perms mode;
        int32_t level;
        const char* warning;
    };
    for (Case c : {Case{fs::perms::none, 0, "cannot be read"},
                   Case{fs::perms::owner_read, 57, "read-only"}}) {
        // Each round starts from a new file. Removing the old one depends on the folder's
        // permissions and not on the file's own mode.
        fs::remove(file());
        writeStore(file());
        fs::permissions(file(), c.mode);
        log().reset();
        {
            SqlitePreferences store(temp_.path());
            EXPECT_EQ(store.getInt("level", 0), c.level);
            store.setInt("level", 60);
            EXPECT_EQ(store.getInt("level", 0), 60);
            EXPECT_FALSE(store.flush());
        }
        EXPECT_EQ(log().warningCount(), 1u) << log().lastWarning();
        EXPECT_NE(log().lastWarning().find(c.warning), std::string::npos) << log().lastWarning();
        EXPECT_FALSE(fs::exists(temp_ / "prefs.sqlite.corrupt-1"));
        // Access has to be restored before rowsOnDisk can open the file. The 57 then shows that
        // the 60 seen above lived only in memory.
        fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(rowsOnDisk().at("level"), 57);
    }
}

// A full disk, as the file-size limit makes one for root too.
TEST_F(SqlitePreferencesTest, AStoreAFullDiskKeptFromBeingCreatedIsNotTakenForDamage) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error the store can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered, so it can be raised again without special rights. At 0 no
    // regular file can grow.
    tiny.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    int32_t seen = 0;
    bool flushed = true;
    {
        SqlitePreferences store(temp_.path());
        store.setInt("level", 3);
        seen = store.getInt("level", 0);
        flushed = store.flush();
        // Results are held in variables and checked once the limit is back, since test output sent
        // to a file would be subject to it too. The store stays open across the change, so the
        // next write can retry.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(seen, 3) << "the run goes on from memory";
        EXPECT_FALSE(flushed);
        EXPECT_EQ(log().warningCount(), 1u) << log().lastWarning();
        EXPECT_FALSE(fs::exists(temp_ / "prefs.sqlite.corrupt-1")) << log().lastWarning();
        // Space again: the retry at the next write stores both.
        store.setInt("coins", 1);
        EXPECT_TRUE(store.durable());
    }
    SqlitePreferences reopened(temp_.path());
    EXPECT_EQ(reopened.getInt("level", 0), 3);
    EXPECT_EQ(reopened.getInt("coins", 0), 1);
    EXPECT_EQ(log().warningCount(), 1u) << log().lastWarning();
}

TEST_F(SqlitePreferencesTest, ASymbolicLinkInPlaceOfTheStoreOrItsJournalIsNotFollowed) {
    for (const char* linked : {"prefs.sqlite", "prefs.sqlite-journal"}) {
        SCOPED_TRACE(linked);
        fs::remove_all(temp_ / "elsewhere");
        fs::remove(file());
        // fs::remove deletes a link and not what it points to, so the leftovers of one round are
        // cleared before the next.
        fs::remove(temp_ / "prefs.sqlite-journal");
        fs::create_directories(temp_ / "elsewhere");
        fs::path target = temp_ / "elsewhere" / "target";
        // SQLite writes its rollback journal beside the database, so following a link there would
        // overwrite the target. This round therefore needs a valid store and a target whose
        // content can be compared afterwards.
        if (std::string(linked) == "prefs.sqlite-journal") {
            writeStore(file());
            writeBytes(target, "someone else's file");
        }
        fs::create_symlink(target, temp_ / linked);  // dangling for the store itself
        log().reset();
        {
            SqlitePreferences store(temp_.path());
            store.setInt("level", 9);
            EXPECT_FALSE(store.flush());
        }
        EXPECT_EQ(log().warningCount(), 1u);
        EXPECT_NE(log().lastWarning().find("symbolic link"), std::string::npos)
            << log().lastWarning();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp_ / linked)));
        if (std::string(linked) == "prefs.sqlite") {
            EXPECT_FALSE(fs::exists(target)) << "no store was made at the link's target";
        } else {
            EXPECT_EQ(readBytes(target), "someone else's file");
        }
    }
}

TEST_F(SqlitePreferencesTest, EarlierDamagedCopiesAreNeverOverwritten) {
    writeGarbage(file());
    { SqlitePreferences store(temp_.path()); }
    std::string first = readBytes(temp_ / "prefs.sqlite.corrupt-1");
    // Replaces the fresh store that the first opening left behind, so the second opening meets new
    // damage while corrupt-1 is already taken.
    writeBytes(file(), std::string(3000, 'x'));
    { SqlitePreferences store(temp_.path()); }

    EXPECT_EQ(readBytes(temp_ / "prefs.sqlite.corrupt-1"), first);
    EXPECT_EQ(readBytes(temp_ / "prefs.sqlite.corrupt-2"), std::string(3000, 'x'));
    EXPECT_EQ(log().warningCount(), 2u);
}

TEST_F(SqlitePreferencesTest, WithoutAUsableFolderValuesLastForTheRun) {
    fs::path notAFolder = temp_ / "data";
    writeBytes(notAFolder, "a file where the data folder should be");

    SqlitePreferences store(notAFolder);
    EXPECT_EQ(log().warningCount(), 1u);
    EXPECT_NE(log().lastWarning().find(notAFolder.string()), std::string::npos);
    EXPECT_FALSE(store.durable());
    EXPECT_EQ(store.getInt("level", 3), 3);
    store.setInt("level", 4);
    EXPECT_EQ(store.getInt("level", 3), 4);
    EXPECT_TRUE(store.hasKey("level"));
    EXPECT_EQ(readBytes(notAFolder), "a file where the data folder should be");
    EXPECT_EQ(log().warningCount(), 1u);
}

TEST_F(SqlitePreferencesTest, CreatesMissingDataFolders) {
    fs::path nested = temp_ / "a" / "b";
    { SqlitePreferences(nested).setInt("level", 1); }
    EXPECT_TRUE(fs::is_regular_file(nested / SqlitePreferences::kFileName));
    // The earlier store was a temporary, destroyed at the end of its statement, so the 1 has to
    // come from the nested folder.
    EXPECT_EQ(SqlitePreferences(nested).getInt("level", 0), 1);
}

}  // namespace
}  // namespace era::test
