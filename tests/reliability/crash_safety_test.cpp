// The preferences store under a process killed at random moments: a value
// setInt has returned for is never lost, and the file never needs recovering.
#include "engine/platform/native/sqlite_preferences.h"
#include "reliability_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <cstring>
#include <ctime>

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;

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
    constexpr int kRounds = 60;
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

}  // namespace
}  // namespace reliability
