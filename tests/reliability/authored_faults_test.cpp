// Scenes with authored references missing (tests/fixtures/faults/, each a patch
// of a fixture scene): the program plays them to the end of their time, every
// fault is logged with its object, component and step, and the rest of the
// game goes on.
#include "reliability_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>

namespace reliability {
namespace {

using nlohmann::json;

struct PlayedRun {
    app::RunReport report;
    std::vector<json> trace;

    std::vector<json> events(const std::string& ev) const {
        std::vector<json> out;
        for (const auto& line : trace) {
            if (line.at("ev") == ev) out.push_back(line);
        }
        return out;
    }
    // The panels whose buttons were clicked ("Canvas/Panel Top", ...).
    std::set<std::string> clickedPanels() const {
        std::set<std::string> panels;
        for (const auto& click : events("click")) {
            std::string object = click.at("object");
            panels.insert(object.substr(0, object.rfind('/')));
        }
        return panels;
    }
    bool reported(const char* status) const {
        for (const auto& a : events("analytics")) {
            if (a.value("status", "") == status && a.value("id", "") == "Level0") return true;
        }
        return false;
    }
};

// The fixture's base scene with its patch applied, written where the program can load it.
fs::path materialize(const std::string& fault, const fs::path& into) {
    fs::path file = fs::path(ERA_FIXTURE_DIR) / "faults" / fault;
    json fixture = json::parse(readBytes(file));
    json base = json::parse(readBytes(file.parent_path() / fixture.at("base").get<std::string>()));
    fs::path scene = into / fs::path(fault).filename();
    writeBytes(scene, base.patch(fixture.at("patch")).dump(1));
    return scene;
}

struct Fault {
    const char* component;
    const char* step;
    const char* what;
};

struct FaultCase {
    const char* fixture;
    std::vector<Fault> faults;
    std::function<void(const PlayedRun&)> goesOn;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fixture; }
};

constexpr int kSeconds = 40;  // longer than the level takes to play

class AuthoredFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AuthoredFault, PlaysToTheEndLoggingEachFaultWithItsStep) {
    const FaultCase& c = GetParam();
    TempDir temp;
    fs::path scene = materialize(c.fixture, temp.path());
    PlayedRun run;
    run.report = runProgram({"--headless", "--autoplay", "right", "--levels", "9", "--max-seconds",
                             std::to_string(kSeconds), "--seed", "1", "--scene", scene.string(),
                             "--data-dir", (temp / "data").string(), "--trace",
                             (temp / "trace.jsonl").string()});
    run.trace = traced(temp / "trace.jsonl");

    // Nine levels are more than the time allows: the limit ends the run, and says so.
    EXPECT_EQ(run.report.exitCode, 1);
    EXPECT_EQ(run.report.frames, uint64_t(kSeconds * 30));

    std::vector<json> errors = run.events("error");
    for (const auto& e : errors) {
        for (const char* field : {"object", "component", "step", "what"}) {
            EXPECT_FALSE(e.value(field, "").empty()) << field << " missing in " << e.dump();
        }
    }
    for (const Fault& f : c.faults) {
        bool logged = false;
        for (const auto& e : errors) {
            logged = logged || (e.at("component") == f.component && e.at("step") == f.step &&
                                e.at("what").get<std::string>().find(f.what) != std::string::npos &&
                                e.at("count") == 1);
        }
        EXPECT_TRUE(logged) << f.component << "." << f.step << ": " << f.what << " not in\n"
                            << json(errors).dump(1);
    }
    c.goesOn(run);
}

const std::set<std::string> kAllPanels = {"Canvas/Panel Top", "Canvas/Panel Middle",
                                          "Canvas/Panel Bottom"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AuthoredFault,
    ::testing::Values(
        FaultCase{"runner_without_timer_bar.json",
                  {{"PlayerController", "start", "missing reference TimerBar"},
                   {"CameraController", "ZoomOutInvoke", "missing reference TimerBar"}},
                  [](const PlayedRun& run) {
                      // The checkpoints still come and the level still ends.
                      EXPECT_FALSE(run.clickedPanels().empty());
                      EXPECT_TRUE(run.reported("complete") || run.reported("fail"));
                      EXPECT_FALSE(run.report.levels.empty());
                  }},
        FaultCase{"level_without_finish_line.json",
                  {{"UIController", "start", "missing reference finishLine"},
                   {"UIController", "update", "missing reference finishLine"}},
                  [](const PlayedRun& run) {
                      // Every checkpoint still opens its panel and takes the choice;
                      // with nothing to end it, the walk goes on.
                      EXPECT_EQ(run.clickedPanels(), kAllPanels);
                      EXPECT_GE(run.events("timescale").size(), 6u);
                      EXPECT_FALSE(run.reported("complete") || run.reported("fail"));
                  }},
        FaultCase{"panel_without_buttons.json",
                  {{"PanelsController", "start", "index 0 outside a list of 0"}},
                  [](const PlayedRun& run) {
                      // The other two panels are played and judged; two right slots win.
                      EXPECT_EQ(run.clickedPanels(),
                                (std::set<std::string>{"Canvas/Panel Top", "Canvas/Panel Bottom"}));
                      ASSERT_FALSE(run.report.levels.empty());
                      EXPECT_TRUE(run.report.levels[0].won);
                      EXPECT_TRUE(run.reported("complete"));
                  }},
        FaultCase{"empty_level_list.json",
                  {{"GameManager", "start", "index 0 outside a list of 0"},
                   {"UIController", "update", "missing reference thisLevel"}},
                  [](const PlayedRun& run) {
                      // No level to walk, but the menu still answers the first tap.
                      bool menuClosed = false;
                      for (const auto& a : run.events("active")) {
                          menuClosed = menuClosed || (a.at("object") == "Canvas/Menu" && a.at("active") == false);
                      }
                      EXPECT_TRUE(menuClosed);
                      EXPECT_TRUE(run.reported("start"));
                  }}),
    [](const auto& info) {
        std::string name;  // runner_without_timer_bar: RunnerWithoutTimerBar
        bool upper = true;
        for (char ch : fs::path(info.param.fixture).stem().string()) {
            if (ch == '_') {
                upper = true;
            } else {
                name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
                upper = false;
            }
        }
        return name;
    });

}  // namespace
}  // namespace reliability
