// The balance report: a perfect bot wins every level, a level without a right
// answer is never won, the counts add up, and the report does not depend on
// how many workers played it.
#include "app/tools/balance.h"
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using era::testing::readBytes;
using era::testing::runProgram;
using era::testing::TempDir;
using nlohmann::json;

// The level names in play order, read from the scene files themselves.
std::vector<std::string> levelNames(const fs::path& scene) {
    json s = json::parse(readBytes(scene));
    // The scene lists its levels by template name, while the report shows LevelInfo's levelName;
    // this map leads from one to the other.
    std::map<std::string, std::string> byTemplate;
    for (const auto& inc : s["include"]) {
        // Includes are resolved against the scene's own folder, so a scene copied elsewhere reads
        // the level files copied along with it.
        json f = json::parse(readBytes(scene.parent_path() / inc.get<std::string>()));
        for (const auto& t : f["templates"]) {
            for (const auto& c : t.value("components", json::array())) {
                if (c["type"] == "LevelInfo") byTemplate[t["name"]] = c["levelName"];
            }
        }
    }
    std::vector<std::string> names;
    for (const auto& o : s["objects"]) {
        for (const auto& c : o.value("components", json::array())) {
            if (c["type"] == "LevelGenerator") {
                // A template for which no LevelInfo was found gives an empty name instead of being
                // dropped, so positions still match the report's.
                for (const auto& l : c["levels"]) names.push_back(byTemplate[l.get<std::string>()]);
            }
        }
    }
    return names;
}

json balance(const std::vector<std::string>& args, const TempDir& dir) {
    // A failed run is recorded with its error output first; parsing then throws if the output is
    // not JSON, which also fails the test.
    auto run = runProgram(args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
}

TEST(Balance, PerfectBotWinsAllAndCountsAddUpWhateverTheWorkers) {
    TempDir dir("balance");
    const fs::path scene = fs::path(ERA_SOURCE_DIR) / "assets/scenes/main.scene.json";
    const auto names = levelNames(scene);
    ASSERT_GE(names.size(), 2u);
    const int runs = 3;
    // The two calls share seed, bots and run count and differ in the number of jobs, which is what
    // lets their levels be compared for equality at the end.
    json one = balance({"balance", "--runs", "3", "--bots", "p100,p50", "--jobs", "1", "--json", "--seed", "9"}, dir);
    json three = balance({"balance", "--runs", "3", "--bots", "p100,p50", "--jobs", "4", "--json", "--seed", "9",
                          "--html", (dir / "b.html").string()}, dir);
    ASSERT_EQ(one["levels"].size(), names.size());
    int total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const json& l = one["levels"][i];
        EXPECT_EQ(l["name"], names[i]);
        for (const char* bot : {"p100", "p50"}) {
            const json& b = l["bots"][bot];
            EXPECT_EQ(b["runs"], runs);
            EXPECT_EQ(b["played"], runs) << "a run never reached its level's result";
            EXPECT_EQ(b["wrong_level"], 0) << "a run played another level than " << names[i];
            // A run won at the first try is also won within its attempts, so the first count can't
            // exceed the second.
            EXPECT_LE(b["wins"].get<int>(), b["won_within_attempts"].get<int>());
            EXPECT_DOUBLE_EQ(b["win_rate"].get<double>(), b["wins"].get<double>() / runs);
            // The bounds may equal the rate: a bot that wins 3 of 3 has a rate of 1.0, and an
            // upper bound can't go beyond that.
            EXPECT_LE(b["win_rate_low"].get<double>(), b["win_rate"].get<double>());
            EXPECT_GE(b["win_rate_high"].get<double>(), b["win_rate"].get<double>());
            total += b["runs"].get<int>();
        }
        EXPECT_EQ(l["bots"]["p100"]["win_rate"], 1.0) << names[i];
        EXPECT_EQ(l["bots"]["p100"]["grade_mean"], 15.0) << names[i];
        EXPECT_EQ(l["bots"]["p100"]["retries_to_first_win_mean"], 0.0) << names[i];
    }
    // Summed over levels and bots, 3 runs each: with two levels and two bots that would be 2 x 2 x
    // 3 = 12.
    EXPECT_EQ(total, one["runs_done"].get<int>());
    EXPECT_EQ(one["runs_done"], one["runs_asked"]);
    EXPECT_TRUE(one["complete"].get<bool>());
    // Each run has its own seed: how the runs are shared out changes nothing.
    EXPECT_EQ(one["levels"], three["levels"]);

    std::string html = readBytes(dir / "b.html");
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Four characters are enough to show that the level is in the page, and the check still holds
    // if the rest of the name is cut or escaped.
    EXPECT_NE(html.find(names[0].substr(0, 4)), std::string::npos);
}

TEST(Balance, LevelWithoutARightAnswerIsNeverWon) {
    TempDir dir("balance");
    // The level file is about to be changed, so the test works on a copy. Keeping scenes and
    // levels side by side preserves the relative include paths between them.
    fs::copy(fs::path(ERA_SOURCE_DIR) / "assets/scenes", dir / "scenes");
    fs::copy(fs::path(ERA_SOURCE_DIR) / "assets/levels", dir / "levels");
    // One wrong year fewer than the panels have buttons: the right year never reaches a button.
    json level = json::parse(readBytes(dir / "levels/1980s.json"));
    for (auto& t : level["templates"]) {
        // Indexing a missing key on a mutable json object would insert a null "components", which
        // would then be written back into the level file.
        if (!t.contains("components")) continue;
        for (auto& c : t["components"]) {
            if (c["type"] == "LevelInfo") c["falseYears"] = json::array({1950});
        }
    }
    era::testing::writeBytes(dir / "levels/1980s.json", level.dump(1));
    const fs::path scene = dir / "scenes/main.scene.json";
    const auto names = levelNames(scene);
    json r = balance({"balance", "--scene", scene.string(), "--content-root", dir.path().string(), "--runs", "3",
                      "--bots", "p100", "--json"},
                     dir);
    ASSERT_EQ(r["levels"].size(), names.size());
    int broken = 0;
    for (const auto& l : r["levels"]) {
        // Every other level must still be won, which shows that the fault stays within the level
        // that has it.
        const bool isBroken = l["year"] == 1980 && l["name"] == "Neon Aerobics";
        broken += isBroken;
        EXPECT_EQ(l["bots"]["p100"]["win_rate"], isBroken ? 0.0 : 1.0) << l["name"];
        EXPECT_EQ(l["bots"]["p100"]["won_within_attempts"], isBroken ? 0 : 3) << "not even on a retry";
    }
    // Without this count the loop would also pass if the changed level were absent from the report
    // or had another name.
    EXPECT_EQ(broken, 1);
    // The content check says the same, before anyone plays it.
    auto check = runProgram({"check", "--content-root", dir.path().string(), scene.string()}, dir);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("can't be won"), std::string::npos) << check.out;
}

TEST(Balance, WilsonIntervalAndBotNames) {
    double lo, hi;
    // With z = 1.96 and no wins the upper bound is z²/(n + z²) = 3.84 / 13.84 = 0.2775, while the
    // lower bound is exactly 0.
    app::wilsonInterval(0, 10, lo, hi);  // no wins in 10: the interval still reaches 27.8 %
    EXPECT_EQ(lo, 0.0);
    EXPECT_NEAR(hi, 0.2775, 1e-3);
    // At a rate of one half the interval is symmetric: 0.4038 and 0.5962 both lie 0.0962 from 0.5.
    app::wilsonInterval(50, 100, lo, hi);
    EXPECT_NEAR(lo, 0.4038, 1e-3);
    EXPECT_NEAR(hi, 0.5962, 1e-3);
    app::BotSpec b;
    EXPECT_TRUE(app::parseBot("p80", b));
    // The number after the p is a percentage, so 80 becomes 0.8.
    EXPECT_DOUBLE_EQ(b.right, 0.8);
    EXPECT_TRUE(app::parseBot("late", b));
    EXPECT_GT(b.miss, 0.0);
    EXPECT_TRUE(app::parseBot("random", b) && b.random);
    // Refused are a missing or non-numeric percentage, one above 100, a negative lateness, the
    // empty name, and "right", which is a policy of --autoplay but not a bot here.
    for (const char* bad : {"p", "p101", "px", "late-1", "right", ""}) EXPECT_FALSE(app::parseBot(bad, b)) << bad;
}

}  // namespace

namespace {

// Stopped part-way, it reports what it has: whole runs, counted once each.
TEST(Balance, AStopSignalEndsItWithWhatItHas) {
    TempDir dir("balance");
    const std::string out = (dir / "out.json").string();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Descriptor 1 is redirected before the exec because the new program inherits it; the
        // report then lands in a file that can be read after the process has gone.
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0) _exit(126);
        ::execl(ERA_GAME_PROGRAM, "era-runway", "balance", "--runs", "100000", "--bots", "p100", "--jobs", "2",
                "--json", static_cast<char*>(nullptr));
        // Reached only when the exec failed. _exit skips destructors and exit handlers, so the
        // child neither deletes the parent's temp folder nor goes on running tests.
        _exit(127);
    }
    // Long enough for some runs to finish on a busy machine under the sanitizers.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // False if the signal's default action killed the process; a normal exit shows that the
    // program handled it, and SIGTERM being 15, the status is 143.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    json r = json::parse(readBytes(out));
    EXPECT_FALSE(r["complete"].get<bool>());
    const int done = r["runs_done"];
    EXPECT_GT(done, 0);
    // Fewer runs than asked proves that the signal arrived part-way; otherwise the checks below
    // would say nothing about stopping.
    EXPECT_LT(done, r["runs_asked"].get<int>());
    int sum = 0;
    for (const auto& l : r["levels"]) {
        const json& b = l["bots"]["p100"];
        sum += b["runs"].get<int>();
        // This bot wins each run it finishes, so a run cut short but still counted would show up
        // as more runs than wins.
        EXPECT_EQ(b["wins"], b["runs"]) << "a stopped run must not count as played";
    }
    EXPECT_EQ(sum, done);
}

}  // namespace
