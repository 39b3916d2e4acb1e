// The program as a user runs it: arguments, bad scene files, a scene whose step fails.
#include "app/game_app.h"
#include "app/options.h"
#include "engine/platform/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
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

// A clothing slot outside the three is not a bad file: the panel does nothing
// with it. The scene loads, and the trace and standard error say where.
TEST(CommandLine, aPanelOfNoSlotLoadsWithAWarningInTheTrace) {
    era::testing::TempDir scratch("era-cli");
    const fs::path trace = scratch / "trace.jsonl";
    const std::string file = std::string(ERA_FIXTURE_DIR) + "/game/slotless_panels.json";
    era::log().reset();
    app::Options o = parse({"--headless", "--autoplay", "none", "--frames", "10", "--scene", file,
                            "--data-dir", (scratch / "data").string(), "--trace", trace.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0) << err;
    std::vector<std::string> warnings;
    std::istringstream lines(era::testing::readBytes(trace));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json e = nlohmann::json::parse(line);
        if (e["ev"] == "warning") warnings.push_back(e["message"]);
    }
    ASSERT_EQ(warnings.size(), 4u) << err;
    EXPECT_EQ(warnings[0].rfind(file + ": /objects/4/children/0/components/0/clotheType: 3 is none of", 0), 0u)
        << warnings[0];
    EXPECT_NE(err.find(warnings[0]), std::string::npos) << err;
}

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
