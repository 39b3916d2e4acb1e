// The level funnel, from logs the real game wrote, against the analytics events
// the same runs' traces show.
#include "app/tools/funnel.h"
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using era::testing::readBytes;
using era::testing::runProgram;
using era::testing::TempDir;
using nlohmann::json;

// The real game is played by five bots, each writing an analytics log and a trace. The traces are
// tallied here into Counts per level id, independently of the funnel tool, and the tool's JSON
// must agree. The logs are then split, damaged and passed in other ways, while the expected counts
// stay as they were, since the traces are never touched.
struct Counts {
    int64_t started = 0, completed = 0, failed = 0, retried = 0, players = 0;
};

// What the traces say, one trace per player.
std::map<std::string, Counts> fromTraces(const std::vector<fs::path>& traces) {
    std::map<std::string, Counts> c;
    for (const auto& t : traces) {
        // Fresh for each trace, because a retry is a repeated start by the same player; two
        // players starting the same level are not retrying it.
        std::set<std::string> seen;
        std::istringstream in(readBytes(t));
        std::string line;
        while (std::getline(in, line)) {
            json j = json::parse(line);
            if (j["ev"] != "analytics" || j["kind"] != "progression") continue;
            std::string id = j["id"];
            if (j["status"] == "start") {
                ++c[id].started;
                // insert() reports false for an id already seen. Starts of Level0, Level0, Level1
                // in one trace give Level0 two starts and one retry, and Level1 one start and no
                // retry.
                if (!seen.insert(id).second) ++c[id].retried;
            }
            if (j["status"] == "complete") ++c[id].completed;
            if (j["status"] == "fail") ++c[id].failed;
        }
        // The set holds an id once however often it was started, so a trace adds at most one
        // player to a level.
        for (const auto& id : seen) ++c[id].players;
    }
    return c;
}

TEST(Funnel, CountsMatchTheTracesOfTheRunsThatWroteTheLogs) {
    TempDir dir("funnel");
    struct Player {
        const char* policy;
        const char* next;
        const char* seed;
        const char* levels;
    } players[] = {{"right", "reload", "1", "4"}, {"wrong", "reload", "7", "3"}, {"random", "advance", "42", "5"},
                   {"rwr", "reload", "3", "4"},   {"random", "reload", "5", "6"}};
    std::vector<fs::path> traces;
    int i = 0;
    for (const Player& p : players) {
        auto data = dir / "logs" / ("player" + std::to_string(i));
        // The increment belongs on this line, after the data folder is named: log and trace of one
        // player must carry the same number.
        auto trace = dir / ("trace" + std::to_string(i++) + ".jsonl");  // outside logs/: not a log
        auto run = runProgram({"--headless", "--autoplay", p.policy, "--next", p.next, "--seed", p.seed, "--levels",
                               p.levels, "--data-dir", data.string(), "--trace", trace.string()}, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(fs::exists(data / "analytics.jsonl"));
        traces.push_back(trace);
    }
    // Player 1's log as the game leaves it after a rotation: the older half in analytics.1.jsonl.
    {
        std::string text = readBytes(dir / "logs/player1/analytics.jsonl");
        // The search starts mid-file and the cut falls just after a newline, so no event is torn
        // in two and both parts hold whole lines.
        size_t half = text.find('\n', text.size() / 2) + 1;
        era::testing::writeBytes(dir / "logs/player1/analytics.1.jsonl", text.substr(0, half));
        era::testing::writeBytes(dir / "logs/player1/analytics.jsonl", text.substr(half));
    }
    const auto expected = fromTraces(traces);
    // With several levels, the check on their order has something to compare.
    ASSERT_GE(expected.size(), 3u);
    ASSERT_GT(expected.at("Level0").failed, 0) << "the runs should include lost levels";

    auto check = [&](const json& got, int64_t damaged) {
        // Five players make five logs even though player1 has two files: a rotated pair counts as
        // one.
        EXPECT_EQ(got["logs"], 5);
        EXPECT_EQ(got["damaged_lines"], damaged);
        ASSERT_EQ(got["levels"].size(), expected.size());
        int64_t lastNumber = -1;
        for (const auto& l : got["levels"]) {
            std::string id = l["id"];
            SCOPED_TRACE(id);
            ASSERT_TRUE(expected.count(id));
            const Counts& e = expected.at(id);
            EXPECT_EQ(l["started"], e.started);
            EXPECT_EQ(l["completed"], e.completed);
            EXPECT_EQ(l["failed"], e.failed);
            EXPECT_EQ(l["retried"], e.retried);
            EXPECT_EQ(l["players"], e.players);
            // Dropping the five letters of "Level" leaves the number. Compared as text, Level10
            // would come before Level2, which is also why the order can't be taken from the
            // expected map.
            int64_t number = std::stoll(id.substr(5));
            EXPECT_GT(number, lastNumber) << "levels in their order";
            lastNumber = number;
        }
    };
    auto run = runProgram({"funnel", "--json", (dir / "logs").string()}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    check(json::parse(run.out), 0);

    // A damaged line in the middle of a log, and a design event: skipped and counted.
    {
        std::string text = readBytes(dir / "logs/player2/analytics.jsonl");
        // The cut comes after the first line, so good lines stand on both sides of the inserted
        // ones and the reader has to carry on past the damage.
        size_t cut = text.find('\n') + 1;
        era::testing::writeBytes(dir / "logs/player2/analytics.jsonl",
                                 text.substr(0, cut) + "{\"kind\": \"progre\xff\n" +
                                     "{\"kind\": \"design\", \"name\": \"Upgrade_Speed\"}\n" + text.substr(cut));
    }
    std::vector<std::string> args = {"funnel", "--json", "--html", (dir / "f.html").string()};
    // The first call passed the parent folder; this one names each player's folder, and both forms
    // must give the same counts.
    for (int k = 0; k < 5; ++k) args.push_back((dir / "logs" / ("player" + std::to_string(k))).string());
    run = runProgram(args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    json got = json::parse(run.out);
    // One damaged line, not two: the design event is valid and is counted under its own name,
    // without changing the level counts.
    check(got, 1);
    EXPECT_EQ(got["design"]["Upgrade_Speed"], 1);
    EXPECT_EQ(readBytes(dir / "f.html").find("<script"), std::string::npos);

    // One file on its own is one log.
    run = runProgram({"funnel", "--json", (dir / "logs/player0/analytics.jsonl").string()}, dir);
    EXPECT_EQ(json::parse(run.out)["logs"], 1);
    // A path that doesn't exist is an error with status 2, not an empty funnel.
    EXPECT_EQ(runProgram({"funnel", (dir / "nothing-here").string()}, dir).status, 2);
}

}  // namespace
