// The preferences store under a process killed at random moments: a value
// setInt has returned for is never lost, and the file never needs recovering.
// Then the game itself, killed while it plays, and several games sharing one
// data folder.
//
// ERA_CRASH_ROUNDS sets the number of kills per test (default 60 and 40).
#include "engine/platform/native/sqlite_preferences.h"
#include "reliability_support.h"

#include <sqlite3.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;

int rounds(int byDefault) {
    const char* env = std::getenv("ERA_CRASH_ROUNDS");
    int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : byDefault;
}

// Keeps storing the next level index and reports each one once setInt returned.
[[noreturn]] void storeForever(const fs::path& dir, int reportFd) {
    era::SqlitePreferences store(dir);
    if (!store.durable() || era::log().warningCount() != 0) _exit(3);
    for (int32_t next = store.getInt("level", -1) + 1;; ++next) {
        store.setInt("level", next);
        if (::write(reportFd, &next, sizeof next) != static_cast<ssize_t>(sizeof next)) _exit(4);
    }
}

// Reads reports until `until`; false once the writer's end is closed.
bool drain(int fd, int32_t& last, int& reports, Clock::time_point until) {
    for (;;) {
        auto left = std::max(until - Clock::now(), Clock::duration::zero());
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{fd, POLLIN, 0};
        if (::ppoll(&p, 1, &wait, nullptr) <= 0) return true;
        int32_t value = 0;  // 4 bytes: a pipe write under PIPE_BUF arrives whole
        if (::read(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return false;
        last = value;
        ++reports;
    }
}

TEST(PreferencesCrashSafety, AKilledWriterNeverLosesAStoredLevelNorDamagesTheFile) {
    TempDir dir;
    era::log().setQuiet(true);
    era::log().reset();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    int32_t stored = -1;  // what the store must hold at least: the last reported value
    int hotJournals = 0;
    const int kRounds = rounds(60);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            storeForever(dir.path(), fds[1]);
        }
        ::close(fds[1]);

        // Most kills land while values stream in; some before the first is stored,
        // while the file may still be being created or its journal replayed.
        int32_t last = stored;
        int reports = 0;
        bool early = round % 4 == 0;
        if (!early) {
            drain(fds[0], last, reports, Clock::now());
            auto giveUp = Clock::now() + std::chrono::seconds(20);
            while (reports == 0 && Clock::now() < giveUp) {
                drain(fds[0], last, reports, Clock::now() + std::chrono::milliseconds(5));
            }
            ASSERT_GT(reports, 0) << "the writer never stored a value";
        }
        auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(rng));
        drain(fds[0], last, reports, Clock::now() + delay);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        while (drain(fds[0], last, reports, Clock::now() + std::chrono::seconds(5))) {
        }
        ::close(fds[0]);
        // A journal left behind: the kill came inside a transaction, which opening rolls back.
        if (fs::exists(dir / "prefs.sqlite-journal")) ++hotJournals;

        // The kill may have come between a set returning and its report: one later value.
        era::log().reset();
        era::SqlitePreferences store(dir.path());
        EXPECT_TRUE(store.durable());
        EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
        int32_t value = store.getInt("level", -1);
        EXPECT_GE(value, last) << "a stored value was lost";
        EXPECT_LE(value, last + 1);
        stored = value;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
                << entry.path() << ": the store was found damaged";
        }
        if (::testing::Test::HasFailure()) break;
    }
    // Most of a set's time is spent inside its transaction; if no kill ever
    // landed there, this test did not exercise what it is for.
    EXPECT_GT(hotJournals, 0);
    EXPECT_GT(stored, 0);
}

// ---- The game itself -------------------------------------------------------

// Runs the game in a child process as `era-runway ARGS` would; returns its pid.
pid_t startGame(std::vector<std::string> args) {
    pid_t child = ::fork();
    if (child != 0) return child;
    app::Options options;
    std::string error;
    if (!parseCommandLine(std::move(args), options, error)) _exit(90);
    era::log().setQuiet(true);
    std::fflush(stdout);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);  // the summary
    _exit(app::runGame(options).exitCode);
}

std::vector<std::string> playForever(const fs::path& data, const fs::path& trace, unsigned seed) {
    std::vector<std::string> args{"--headless", "--autoplay", "right", "--next", "advance"};
    args.insert(args.end(), {"--levels", "1000000", "--max-seconds", "1e9"});
    args.insert(args.end(), {"--seed", std::to_string(seed % 1000 + 1)});
    args.insert(args.end(), {"--data-dir", data.string(), "--trace", trace.string()});
    return args;
}

// The levels a trace says were stored (acknowledged after their commit). A
// kill may cut the last line short; it is not an acknowledgement.
std::vector<int64_t> acknowledgedLevels(const fs::path& trace) {
    std::vector<int64_t> out;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.back() != '}') continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("ev", "") != "prefs" || j.value("key", "") != "level") {
            continue;
        }
        if (!j.value("saved", true)) continue;
        out.push_back(j.at("value").get<int64_t>());
    }
    return out;
}

struct StoreOnDisk {
    std::string integrity;
    int64_t level = -1;  // -1: no row
};

// What the file holds, read with a connection of our own (it rolls back a
// journal the kill left, as the game's next start would).
StoreOnDisk readStore(const fs::path& file) {
    StoreOnDisk out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        out.integrity = "cannot open: " + std::string(sqlite3_errmsg(db));
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
    } else {
        out.integrity = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = 'level'", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        out.level = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

TEST(GameCrashSafety, AKilledGameNeverLosesAnAcknowledgedLevelNorDamagesTheStore) {
    TempDir dir;
    fs::path data = dir / "data";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    const int kRounds = rounds(40);
    int64_t floor = -1;  // the store may never hold less than this again
    int kills = 0, acknowledged = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::path trace = dir / ("trace-" + std::to_string(round) + ".jsonl");
        pid_t child = startGame(playForever(data, trace, rng()));
        ASSERT_GT(child, 0);
        // A quarter of the kills come early (the store being opened, its journal
        // rolled back); the rest after 1 to 3 more stored levels, whatever a
        // level costs in this build, and then up to 100 ms into the next.
        int wait = std::uniform_int_distribution<int>(0, 3)(rng);
        auto giveUp = Clock::now() + std::chrono::seconds(60);
        while (wait > 0 && static_cast<int>(acknowledgedLevels(trace).size()) < wait &&
               Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        int upTo = wait == 0 ? 300000 : 100000;
        auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, upTo)(rng));
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself, status " << status;
        ++kills;

        std::vector<int64_t> acks = acknowledgedLevels(trace);
        acknowledged += static_cast<int>(acks.size());
        for (size_t i = 1; i < acks.size(); ++i) {
            EXPECT_GT(acks[i], acks[i - 1]) << "acknowledged levels go up one win at a time";
        }
        int64_t lastAck = acks.empty() ? floor : std::max(floor, acks.back());
        fs::path file = data / era::SqlitePreferences::kFileName;
        if (!fs::exists(file)) {
            EXPECT_TRUE(acks.empty()) << "acknowledged, yet there is no store";
            continue;
        }
        StoreOnDisk disk = readStore(file);
        EXPECT_EQ(disk.integrity, "ok");
        EXPECT_GE(disk.level, lastAck) << "an acknowledged level was lost, or the level went back";
        // A kill between a commit and its trace line leaves one unacknowledged win.
        EXPECT_LE(disk.level, std::max<int64_t>(lastAck, 0) + 1);
        floor = std::max(floor, disk.level);
        for (const auto& entry : fs::directory_iterator(data)) {
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
                << entry.path() << ": the store was found damaged";
        }
        fs::remove(trace);
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("[ figures  ] %d kills, %d acknowledged level writes, level %lld at the end\n",
                kills, acknowledged, static_cast<long long>(floor));
    EXPECT_GT(acknowledged, 0) << "no kill came after a stored level: the test saw nothing";
}

TEST(SharedDataFolder, ThreeGamesWinningTogetherStoreEveryWin) {
    TempDir dir;
    fs::path data = dir / "data";
    constexpr int kGames = 3;
    constexpr int kLevels = 25;
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g) {
        games.push_back(startGame({"--headless", "--autoplay", "right", "--next", "advance",
                                   "--levels", std::to_string(kLevels), "--max-seconds", "1e9",
                                   "--seed", std::to_string(g + 1), "--data-dir", data.string(),
                                   "--trace", (dir / ("trace-" + std::to_string(g))).string()}));
        ASSERT_GT(games.back(), 0);
    }
    for (pid_t game : games) {
        int status = 0;
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // Each acknowledged level write is one win going on to the next level.
    size_t wins = 0;
    for (int g = 0; g < kGames; ++g) {
        size_t mine = acknowledgedLevels(dir / ("trace-" + std::to_string(g))).size();
        EXPECT_GE(mine, size_t{kLevels - 1}) << "game " << g << " did not play its levels";
        wins += mine;
    }
    StoreOnDisk disk = readStore(data / era::SqlitePreferences::kFileName);
    EXPECT_EQ(disk.integrity, "ok");
    EXPECT_EQ(disk.level, static_cast<int64_t>(wins)) << "every game's every win";
}

}  // namespace
}  // namespace reliability
