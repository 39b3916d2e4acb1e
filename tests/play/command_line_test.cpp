// The program as a user runs it: arguments, bad scene files, a scene whose step fails.
#include "app/game_app.h"
#include "app/options.h"
#include "engine/platform/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;


app::Options parse(std::vector<std::string> args, std::string* error = nullptr) {
    std::vector<char*> argv;
    static std::string program = "era-runway";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    app::Options o;
    std::string e;
    bool ok = app::parseOptions(static_cast<int>(argv.size()), argv.data(), o, e);
    if (error) *error = ok ? "" : e;
    return o;
}

TEST(CommandLine, badArgumentsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    for (const Case& c : std::vector<Case>{{{"--levels", "0"}, "--levels"},
                                           {{"--autoplay", "rxw"}, "--autoplay"},
                                           {{"--next", "sideways"}, "--next"},
                                           {{"--seed"}, "needs a value"},
                                           {{"--frames", "12abc"}, "--frames"},
                                           {{"--long-frame", "120"}, "FRAME:SECONDS"},
                                           {{"--long-frame", "x:0.3"}, "--long-frame"},
                                           {{"--long-frame", "120:0"}, "--long-frame"},
                                           {{"--long-frame", "-1:0.3"}, "--long-frame"},
                                           {{"--fly"}, "unknown argument"}}) {
        std::string error;
        parse(c.args, &error);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

class BadScene : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadScene, isNamedWithThePlaceAndExitsTwoWritingNothing) {
    era::testing::TempDir scratch("era-cli");
    const fs::path data = scratch / "data";
    std::string file = std::string(ERA_FIXTURE_DIR) + "/cli/" + GetParam().first;
    app::Options o = parse({"--headless", "--scene", file, "--data-dir", data.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().second), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(data)) << "nothing may be written to the data folder";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadScene,
    ::testing::Values(std::make_pair("malformed.json", "line 5, column 3"),
                      std::make_pair("unknown_component.json", "/objects/0/components/0/type"),
                      std::make_pair("wrong_kind.json", "/objects/0/components/0/speed: expected a number, got a string"),
                      std::make_pair("dangling.json", "/objects/0/components/0/female: no object at \"Runner/Nobody\"")),
    [](const auto& info) { return fs::path(info.param.first).stem().string(); });

TEST(CommandLine, aStepThatFailsEveryFrameIsLoggedOnceAndTheRunEndsNormally) {
    era::testing::TempDir scratch("era-cli");
    const fs::path data = scratch / "data";
    era::log().reset();
    app::Options o = parse({"--headless", "--autoplay", "none", "--frames", "90", "--scene",
                            std::string(ERA_FIXTURE_DIR) + "/cli/throwing.json", "--data-dir",
                            data.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.frames, 90u);
    EXPECT_GE(era::log().errorCount(), 89u);  // every frame's step failed...
    // ...but it is printed once when it happens and once more, counted, at the end.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = err.substr(at, nl - at);
        if (line.find("UIController.update") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u) << err;
    EXPECT_NE(lines[1].find("repeated"), std::string::npos) << lines[1];
}

TEST(CommandLine, longFramesLastWhatTheyAskUpToAThirdOfASecond) {
    struct Case {
        std::vector<std::string> stalls;
        double seconds;  // of 10 frames
    };
    for (const Case& c : std::vector<Case>{{{"2:0.2"}, 9.0 / 30 + 0.2},
                                           {{"2:5"}, 9.0 / 30 + 1.0 / 3},
                                           {{"2:0.2", "9:0.25"}, 8.0 / 30 + 0.45},
                                           {{"2:0.2", "2:0.25"}, 9.0 / 30 + 0.25}}) {
        era::testing::TempDir scratch("era-cli");
        std::vector<std::string> args = {"--headless", "--autoplay", "none", "--frames", "10",
                                         "--data-dir", (scratch / "data").string()};
        for (const std::string& s : c.stalls) args.insert(args.end(), {"--long-frame", s});
        std::string error;
        app::Options o = parse(args, &error);
        ASSERT_EQ(error, "");
        app::RunReport r = app::runGame(o);
        EXPECT_EQ(r.frames, 10u);
        EXPECT_NEAR(r.gameSeconds, c.seconds, 1e-9) << ::testing::PrintToString(c.stalls);
    }
}

TEST(CommandLine, headlessAlonePlaysOneLevelAndSaysHowItWent) {
    era::testing::TempDir scratch("era-cli");
    const fs::path data = scratch / "data";
    app::Options o = parse({"--headless", "--seed", "4", "--data-dir", data.string()});
    ::testing::internal::CaptureStdout();
    app::RunReport r = app::runGame(o);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.levels.size(), 1u);
    EXPECT_NE(out.find("level 1"), std::string::npos) << out;
    EXPECT_NE(out.find("grades"), std::string::npos) << out;
    EXPECT_TRUE(out.find("won") != std::string::npos || out.find("lost") != std::string::npos) << out;
}

}  // namespace
