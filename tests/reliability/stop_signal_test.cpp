// The program stopped by a signal while it plays: it finishes the frame, closes
// the trace, the analytics log and the store, prints its summary and exits
// with 128 + the signal's number.
#include "engine/platform/native/file_analytics_sink.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "reliability_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace reliability {
namespace {

struct StopCase {
    int signo;
    const char* name;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_P(StopSignal, EndsALongRunCleanlyWithTheConventionalStatus) {
    TempDir temp;
    const fs::path data = temp / "data";
    const fs::path trace = temp / "trace.jsonl";
    const fs::path out = temp / "stdout.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0) _exit(126);
        // Far more levels and time than the test waits for: only the signal ends it.
        ::execl(ERA_GAME_PROGRAM, "era-runway", "--headless", "--autoplay", "right", "--next",
                "advance", "--levels", "1000000", "--max-seconds", "1e9", "--data-dir",
                data.c_str(), "--trace", trace.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until two levels have been won and stored (the level key's lines; others may be written too).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (count(fs::exists(trace) ? readBytes(trace) : "", "\"key\": \"level\"") < 2 &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(pid, GetParam().signo), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status))
        << "died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signo);

    // The trace ends with a whole line, and every line is one (traced() fails on a bad one).
    std::string text = readBytes(trace);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    int lastLevel = -1;
    for (const auto& line : traced(trace, "prefs")) {
        if (line.at("key") == "level") lastLevel = line.at("value");
    }
    ASSERT_GE(lastLevel, 2);

    era::log().setQuiet(true);
    era::log().reset();
    EXPECT_EQ(era::SqlitePreferences(data).getInt("level", -1), lastLevel)
        << "the store has the last level the run reached";
    era::SkippedLines skipped;
    era::AnalyticsLog funnel =
        era::readAnalyticsLog(data / era::FileAnalyticsSink::kFileName, &skipped);
    EXPECT_FALSE(funnel.tornTail);
    EXPECT_EQ(skipped.count, 0u) << skipped.first;
    EXPECT_NE(readBytes(out).find("s of game time"), std::string::npos) << "the summary is printed";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{SIGTERM, "Term"}, StopCase{SIGINT, "Int"},
                                           StopCase{SIGHUP, "Hup"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
