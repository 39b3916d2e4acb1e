// The program started on a data folder whose preferences or analytics file is
// damaged: it warns once per file, keeps the old file aside, plays with defaults.
#include "engine/platform/analytics_log.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "reliability_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace reliability {
namespace {

constexpr const char* kPrefs = era::SqlitePreferences::kFileName;
constexpr const char* kAnalytics = era::FileAnalyticsSink::kFileName;

// A store that reached level 3.
void intactStore(const fs::path& dir) { era::SqlitePreferences(dir).setInt("level", 3); }
void garbageStore(const fs::path& dir) { writeBytes(dir / kPrefs, garbage(8192, 7)); }
// Padded first so that the store spans several pages, then cut mid-way.
void truncatedStore(const fs::path& dir) {
    {
        era::SqlitePreferences store(dir);
        for (int i = 0; i < 200; ++i) store.setInt("padding-" + std::to_string(i), i);
        store.setInt("level", 3);
    }
    fs::resize_file(dir / kPrefs, fs::file_size(dir / kPrefs) / 2);
}
void folderForStore(const fs::path& dir) {
    fs::create_directories(dir / kPrefs);
    writeBytes(dir / kPrefs / "keep.txt", "mine");
}

void noLog(const fs::path&) {}
void garbageLog(const fs::path& dir) { writeBytes(dir / kAnalytics, garbage(3000, 11)); }
// A record that is not the last one is damaged: not a crash's torn tail.
void brokenLog(const fs::path& dir) {
    writeBytes(dir / kAnalytics,
               "{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"Level0\"}\n"
               "{\"kind\": \"progr\n"
               "{\"kind\": \"progression\", \"status\": \"fail\", \"id\": \"Level0\"}\n");
}
void folderForLog(const fs::path& dir) {
    fs::create_directories(dir / kAnalytics);
    writeBytes(dir / kAnalytics / "keep.txt", "mine");
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> prefs;
    std::function<void(const fs::path&)> analytics;
    bool prefsDamaged;
    bool analyticsDamaged;
    const char* startsAt;  // the first level's analytics id
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedDataFolder : public ::testing::TestWithParam<DamageCase> {};

// What sits at `path`: a file's bytes, or a folder's keep.txt marked as such.
std::string contentsOf(const fs::path& path) {
    if (fs::is_directory(path)) return "folder:" + readBytes(path / "keep.txt");
    return readBytes(path);
}

TEST_P(DamagedDataFolder, WarnsKeepsTheOldFileAsideAndPlaysOn) {
    const DamageCase& c = GetParam();
    TempDir temp;
    fs::path data = temp / "data";
    fs::create_directories(data);
    c.prefs(data);
    c.analytics(data);
    std::string oldPrefs = contentsOf(data / kPrefs);
    std::string oldLog = fs::exists(data / kAnalytics) ? contentsOf(data / kAnalytics) : "";

    app::RunReport report = runProgram({"--headless", "--autoplay", "right", "--seed", "2",
                                        "--frames", "30", "--data-dir", data.string(), "--trace",
                                        (temp / "trace.jsonl").string()});
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.frames, 30u);

    // One warning per damaged file, naming it and where the old one went.
    std::vector<std::string> warnings;
    for (const auto& line : traced(temp / "trace.jsonl", "warning")) {
        warnings.push_back(line.at("message"));
    }
    auto warned = [&](const std::string& file) {
        int n = 0;
        for (const auto& w : warnings) {
            if (w.find((data / file).string() + ":") == 0 &&
                w.find("kept it as " + file + ".corrupt-1") != std::string::npos) {
                ++n;
            }
        }
        return n;
    };
    EXPECT_EQ(warnings.size(), size_t(c.prefsDamaged) + size_t(c.analyticsDamaged))
        << ::testing::PrintToString(warnings);
    EXPECT_EQ(warned(kPrefs), c.prefsDamaged ? 1 : 0) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warned(kAnalytics), c.analyticsDamaged ? 1 : 0) << ::testing::PrintToString(warnings);

    // The old files are kept as they were.
    if (c.prefsDamaged) {
        EXPECT_EQ(contentsOf(data / (std::string(kPrefs) + ".corrupt-1")), oldPrefs);
    }
    if (c.analyticsDamaged) {
        EXPECT_EQ(contentsOf(data / (std::string(kAnalytics) + ".corrupt-1")), oldLog);
    } else {
        EXPECT_EQ(readBytes(data / kAnalytics).substr(0, oldLog.size()), oldLog)
            << "a log that is kept is only appended to";
    }

    // The game ran on the store it found or on defaults, and both files are sound now.
    era::log().reset();
    {
        era::SqlitePreferences store(data);
        EXPECT_TRUE(store.durable());
        EXPECT_EQ(store.getInt("level", 0), std::stoi(c.startsAt + 5));
    }
    era::AnalyticsLog funnel = era::readAnalyticsLog(data / kAnalytics);
    EXPECT_EQ(funnel.corruption, "");
    EXPECT_FALSE(funnel.tornTail);
    ASSERT_FALSE(funnel.events.empty());
    EXPECT_EQ(funnel.events.back().id, c.startsAt);
    EXPECT_EQ(funnel.events.back().status, era::ProgressionStatus::Start);
    EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDataFolder,
    ::testing::Values(
        DamageCase{"IntactStoreAsAControl", intactStore, noLog, false, false, "Level3"},
        DamageCase{"GarbageStore", garbageStore, noLog, true, false, "Level0"},
        // Cut to its first page: the table's only page, and the level with it, is gone.
        DamageCase{"TruncatedStore", truncatedStore, noLog, true, false, "Level0"},
        // Damaged lines are skipped by readers; the log is kept as it is.
        DamageCase{"GarbageLog", intactStore, garbageLog, false, false, "Level3"},
        DamageCase{"LogDamagedBeforeItsEnd", intactStore, brokenLog, false, false, "Level3"},
        DamageCase{"FolderInPlaceOfTheLog", intactStore, folderForLog, false, true, "Level3"},
        DamageCase{"BothDamaged", garbageStore, garbageLog, true, false, "Level0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A store the game may not touch (locked by another process, a folder or a
// link in its place) is no damage: the game plays from memory, leaves the file
// as it was, and says at exit, with its status, that progress was not saved.
TEST(UnusableStore, IsLeftAsItWasAndTheRunSaysProgressWasNotSaved) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> setUp;
        const char* warning;
    };
    const Case cases[] = {
        {"Locked", intactStore, "locked"},
        {"FolderInItsPlace", folderForStore, "is a folder"},
        {"DanglingLink",
         [](const fs::path& data) { fs::create_symlink(data / "elsewhere.sqlite", data / kPrefs); },
         "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        fs::path data = temp / "data";
        fs::create_directories(data);
        c.setUp(data);
        std::string before = fs::is_regular_file(fs::symlink_status(data / kPrefs))
                                 ? readBytes(data / kPrefs)
                                 : "";
        sqlite3* locker = nullptr;
        if (std::string(c.name) == "Locked") {
            ASSERT_EQ(sqlite3_open((data / kPrefs).c_str(), &locker), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        ::testing::internal::CaptureStderr();
        app::RunReport report = runProgram({"--headless", "--autoplay", "right", "--next",
                                            "advance", "--levels", "2", "--seed", "2",
                                            "--data-dir", data.string(), "--trace",
                                            (temp / "trace.jsonl").string()});
        std::string err = ::testing::internal::GetCapturedStderr();
        sqlite3_close(locker);  // rolls the lock's transaction back

        EXPECT_EQ(report.exitCode, app::kExitProgressNotSaved);
        EXPECT_NE(err.find("progress not saved"), std::string::npos) << err;
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        auto warnings = traced(temp / "trace.jsonl", "warning");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].at("message").get<std::string>().find(c.warning), std::string::npos);
        // Played from the defaults, every level write marked unsaved.
        auto writes = traced(temp / "trace.jsonl", "prefs");
        ASSERT_FALSE(writes.empty());
        for (const auto& w : writes) EXPECT_EQ(w.value("saved", true), false) << w;
        EXPECT_FALSE(fs::exists(data / (std::string(kPrefs) + ".corrupt-1")));
        if (!before.empty()) EXPECT_EQ(readBytes(data / kPrefs), before);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data / kPrefs)) ||
                    fs::exists(data / kPrefs));
        EXPECT_FALSE(fs::exists(data / "elsewhere.sqlite")) << "a link's target is never made";
    }
}

// A log cut short mid-record is what a crash leaves; that is no damage: the
// unfinished record is ended as one skipped line, the whole ones stay and new
// ones follow cleanly.
TEST(DamagedDataFolder, ALogCutMidRecordKeepsItsWholeRecordsAndCarriesOn) {
    TempDir temp;
    fs::path data = temp / "data";
    fs::create_directories(data);
    const std::string whole =
        "{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"Level0\"}\n"
        "{\"kind\": \"progression\", \"status\": \"complete\", \"id\": \"Level0\", \"score\": 100}\n";
    writeBytes(data / kAnalytics, whole + "{\"kind\": \"progression\", \"sta");

    app::RunReport report = runProgram({"--headless", "--autoplay", "right", "--frames", "30",
                                        "--data-dir", data.string(), "--trace",
                                        (temp / "trace.jsonl").string()});
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_TRUE(traced(temp / "trace.jsonl", "warning").empty());
    EXPECT_FALSE(fs::exists(data / (std::string(kAnalytics) + ".corrupt-1")));

    std::string now = readBytes(data / kAnalytics);
    const std::string cut = whole + "{\"kind\": \"progression\", \"sta\n";
    EXPECT_EQ(now.substr(0, cut.size()), cut) << "the fragment is ended, never cut off";
    era::SkippedLines skipped;
    era::AnalyticsLog funnel = era::readAnalyticsLog(data / kAnalytics, &skipped);
    EXPECT_EQ(funnel.corruption, "");
    EXPECT_FALSE(funnel.tornTail);
    EXPECT_EQ(skipped.count, 1u);
    ASSERT_EQ(funnel.events.size(), 3u);
    EXPECT_EQ(funnel.events[2].status, era::ProgressionStatus::Start);
}

}  // namespace
}  // namespace reliability
