#include "engine/platform/memory_preferences.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "platform_test_support.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

class PreferencesStoreTest : public PlatformTest,
                             public ::testing::WithParamInterface<StoreFactory> {
protected:
    std::unique_ptr<PreferencesStore> open() { return GetParam()(temp_.path()); }
};

TEST_P(PreferencesStoreTest, MissingKeysGiveTheDefaultAndSetValuesReadBack) {
    auto store = open();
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
    for (const auto& [key, value] : kAwkwardKeys) store->setInt(key, value);
    for (const auto& [key, value] : kAwkwardKeys) {
        EXPECT_EQ(store->getInt(key, -100), value) << "key [" << key << "]";
    }
    EXPECT_FALSE(store->hasKey("x"));
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_P(PreferencesStoreTest, EverySetIsTracedWithKeyAndValue) {
    startTrace();
    trace().setClock(12, 0.4, 0.5);
    auto store = open();
    store->setInt("level", 2);
    store->setInt("it's", -5);
    store->getInt("level", 0);  // reads are not traced

    auto lines = traced("prefs");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["key"], "level");
    EXPECT_EQ(lines[0]["value"], 2);
    EXPECT_EQ(lines[0]["frame"], 12);
    EXPECT_DOUBLE_EQ(lines[0]["t"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(lines[0]["rt"].get<double>(), 0.5);
    EXPECT_EQ(lines[1]["key"], "it's");
    EXPECT_EQ(lines[1]["value"], -5);
    trace().setClock(0, 0, 0);
}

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
        EXPECT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM preferences", -1, &s, nullptr),
                  SQLITE_OK);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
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
    SqlitePreferences reopened(temp_.path());
    std::map<std::string, int32_t> expected = kAwkwardKeys;
    expected["level"] = 9;
    for (const auto& [key, value] : expected) EXPECT_EQ(reopened.getInt(key, -100), value) << key;

    using Rows = std::map<std::string, int64_t>;
    EXPECT_EQ(rowsOnDisk(), Rows(expected.begin(), expected.end()));
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_F(SqlitePreferencesTest, ASetIsOnDiskWhenItReturns) {
    // The child stops without closing anything, as a crash would.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SqlitePreferences(temp_.path());
        store->setInt("level", 4);
        store->setInt("level", 5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    SqlitePreferences store(temp_.path());
    EXPECT_EQ(store.getInt("level", 0), 5);
    EXPECT_EQ(log().warningCount(), 0u);
}

struct DamagedStoreCase {
    const char* name;
    std::function<void(const fs::path& file)> damage;
    friend void PrintTo(const DamagedStoreCase& c, std::ostream* os) { *os << c.name; }
};

void writeGarbage(const fs::path& file) {
    std::string bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 8192; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += static_cast<char>(x >> 24);
    }
    writeBytes(file, bytes);
}

void writeTruncatedStore(const fs::path& file, uintmax_t keep) {
    {
        SqlitePreferences store(file.parent_path());
        for (int i = 0; i < 200; ++i) store.setInt("key-" + std::to_string(i), i);
    }
    ASSERT_GT(fs::file_size(file), keep);
    fs::resize_file(file, keep);
}

class DamagedStoreTest : public SqlitePreferencesTest,
                         public ::testing::WithParamInterface<DamagedStoreCase> {};

TEST_P(DamagedStoreTest, IsReportedOnceKeptAsideAndReplacedByAFreshStore) {
    GetParam().damage(file());
    ASSERT_TRUE(fs::exists(file()));
    fs::path aside = temp_ / "prefs.sqlite.corrupt-1";
    bool wasFolder = fs::is_directory(file());
    std::string before = wasFolder ? "" : readBytes(file());
    log().reset();

    {
        SqlitePreferences store(temp_.path());
        EXPECT_EQ(log().warningCount(), 1u);
        EXPECT_NE(log().lastWarning().find(file().string()), std::string::npos)
            << log().lastWarning();
        EXPECT_NE(log().lastWarning().find("prefs.sqlite.corrupt-1"), std::string::npos)
            << log().lastWarning();
        EXPECT_EQ(store.getInt("key-3", -1), -1);
        EXPECT_FALSE(store.hasKey("key-3"));
        EXPECT_TRUE(store.durable());
        store.setInt("level", 2);
    }

    ASSERT_TRUE(fs::exists(aside));
    if (wasFolder) {
        EXPECT_EQ(readBytes(aside / "keep.txt"), "mine");
    } else {
        EXPECT_EQ(readBytes(aside), before) << "the old file is kept byte for byte";
    }
    SqlitePreferences reopened(temp_.path());
    EXPECT_EQ(reopened.getInt("level", 0), 2);
    EXPECT_EQ(log().warningCount(), 1u) << "the fresh store opens cleanly";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreTest,
    ::testing::Values(
        DamagedStoreCase{"Garbage", writeGarbage},
        DamagedStoreCase{"CutMidPage", [](const fs::path& f) { writeTruncatedStore(f, 6000); }},
        // SQLite itself would take a remnant this short for an empty database.
        DamagedStoreCase{"CutToOneByte", [](const fs::path& f) { writeTruncatedStore(f, 1); }},
        DamagedStoreCase{"FolderInItsPlace",
                         [](const fs::path& f) {
                             fs::create_directories(f);
                             writeBytes(f / "keep.txt", "mine");
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePreferencesTest, EarlierDamagedCopiesAreNeverOverwritten) {
    writeGarbage(file());
    { SqlitePreferences store(temp_.path()); }
    std::string first = readBytes(temp_ / "prefs.sqlite.corrupt-1");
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
    EXPECT_EQ(SqlitePreferences(nested).getInt("level", 0), 1);
}

}  // namespace
}  // namespace era::test
