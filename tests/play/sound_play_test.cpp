// What a player hears, against what the trace says they see: the real main
// scene played by the bot, with the silent audio's record.
#include "play_world.h"

#include "engine/core/trace.h"
#include "engine/platform/audio.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/presentation/settings_panel.h"
#include "game/presentation/ui_controller.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using play::PlayWorld;
using Heard = era::RecordingAudio::Heard;

constexpr int kFps = 30;

// Every trace line of the run, parsed.
struct TraceLog {
    TraceLog() {
        era::trace().openSink([this](std::string_view line) { lines.push_back(nlohmann::json::parse(line)); });
    }
    ~TraceLog() { era::trace().close(); }

    // Frames of the lines of kind `ev` whose `key` is `value`, in order.
    std::vector<uint64_t> frames(const std::string& ev, const std::string& key, const nlohmann::json& value) const {
        std::vector<uint64_t> out;
        for (const auto& j : lines) {
            if (j.at("ev") == ev && j.contains(key) && j.at(key) == value) out.push_back(j.at("frame"));
        }
        return out;
    }
    std::vector<uint64_t> shown(const std::string& object) const {
        std::vector<uint64_t> out;
        for (const auto& j : lines) {
            if (j.at("ev") == "active" && j.at("object") == object && j.at("active") == true) out.push_back(j.at("frame"));
        }
        return out;
    }
    std::vector<uint64_t> hidden(const std::string& object) const {
        std::vector<uint64_t> out;
        for (const auto& j : lines) {
            if (j.at("ev") == "active" && j.at("object") == object && j.at("active") == false) out.push_back(j.at("frame"));
        }
        return out;
    }
    std::vector<nlohmann::json> lines;
};

std::vector<uint64_t> cueFrames(const era::RecordingAudio& audio, std::string_view cue) {
    std::vector<uint64_t> out;
    for (const Heard& h : audio.heard()) {
        if (h.kind == Heard::Kind::Cue && h.name() == cue) out.push_back(h.frame);
    }
    return out;
}

std::vector<std::string> cueNames(const era::RecordingAudio& audio) {
    std::vector<std::string> out;
    for (const Heard& h : audio.heard()) {
        if (h.kind == Heard::Kind::Cue) out.emplace_back(h.name());
    }
    return out;
}

// Plays until the bot has its result and the control it pressed has reloaded the scene.
void playOneLevelAndGoOn(PlayWorld& w) {
    ASSERT_TRUE(w.playLevels(1));
    const uint64_t loads = w.engine->sceneLoads();
    for (int i = 0; i < 10 * kFps && w.engine->sceneLoads() == loads; ++i) w.frame();
    ASSERT_GT(w.engine->sceneLoads(), loads);
}

TEST(SoundPlay, aRightRunHearsEachCueInOrderWhenItsVisualHappens) {
    TraceLog trace;
    PlayWorld w("right", "reload", 1);
    playOneLevelAndGoOn(w);
    const era::RecordingAudio& audio = *w.runtime.recordedAudio();

    std::vector<std::string> expected = {"tap"};
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), {"slowmo_in", "right", "timer_tick", "slowmo_out"});
    }
    expected.insert(expected.end(), {"grade_card", "bar_fill", "grade_card", "grade_card", "heart", "win", "next"});
    EXPECT_EQ(cueNames(audio), expected);

    // The first tap: the frame the menu goes.
    EXPECT_EQ(cueFrames(audio, "tap"), trace.hidden("Canvas/Menu"));
    // Slow motion: the frames the time scale drops to the checkpoint's and comes back to 1.
    std::vector<uint64_t> slow, normal;
    for (const auto& j : trace.lines) {
        if (j.at("ev") != "timescale") continue;
        (j.at("value").get<double>() < 1.0 ? slow : normal).push_back(j.at("frame"));
    }
    EXPECT_EQ(cueFrames(audio, "slowmo_in"), slow);
    EXPECT_EQ(cueFrames(audio, "slowmo_out"), normal);
    // A right piece: the frame its choice button is clicked.
    std::vector<uint64_t> choices;
    for (const auto& j : trace.lines) {
        if (j.at("ev") == "click" && j.at("object").get<std::string>().rfind("Canvas/Panels/", 0) == 0) {
            choices.push_back(j.at("frame"));
        }
    }
    EXPECT_EQ(cueFrames(audio, "right"), choices);
    // The timer's last second: 1 s of scaled time (at 0.4) before the timer goes, within a frame.
    const std::vector<uint64_t> ticks = cueFrames(audio, "timer_tick");
    const std::vector<uint64_t> timerGone = trace.hidden("Canvas/InGame/Timer");
    ASSERT_EQ(ticks.size(), 3u);
    ASSERT_EQ(timerGone.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const double scaledLeft = double(timerGone[i] - ticks[i]) * 0.4 / kFps;
        EXPECT_NEAR(scaledLeft, 1.0, 0.4 / kFps + 1e-6) << "checkpoint " << i;
    }
    // The grade cards land 0.5 s apart, the first 0.5 s after they appear; the bar fills from the first.
    const std::vector<uint64_t> cardsShown = trace.shown("Canvas/Grades/Card TOP");
    ASSERT_EQ(cardsShown.size(), 1u);
    const uint64_t s = cardsShown[0];
    EXPECT_EQ(cueFrames(audio, "grade_card"), (std::vector<uint64_t>{s + 15, s + 30, s + 45}));
    EXPECT_EQ(cueFrames(audio, "bar_fill"), (std::vector<uint64_t>{s + 15}));
    // The hearts and the fanfare: with the win panel.
    const std::vector<uint64_t> win = trace.shown("Canvas/Win");
    EXPECT_EQ(cueFrames(audio, "heart"), win);
    EXPECT_EQ(cueFrames(audio, "win"), win);
    // Next: the frame the button is clicked.
    EXPECT_EQ(cueFrames(audio, "next"), trace.frames("click", "object", "Canvas/Win/Next"));
}

TEST(SoundPlay, aLostRunHearsTheLossAsTheCompanionTurnsAndTheKickWithTheRestartPanel) {
    TraceLog trace;
    PlayWorld w("wrong", "reload", 1);
    playOneLevelAndGoOn(w);
    const era::RecordingAudio& audio = *w.runtime.recordedAudio();

    std::vector<std::string> names = cueNames(audio);
    // Three wrong pieces, no right one; a wrong piece still earns a point or more, so the bar fills.
    EXPECT_EQ(std::count(names.begin(), names.end(), "wrong"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "right"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "bar_fill"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "heart"), 0);  // 0 %: no heart fills
    const std::vector<uint64_t> loss = cueFrames(audio, "loss");
    const std::vector<uint64_t> kick = cueFrames(audio, "kick");
    ASSERT_EQ(loss.size(), 1u);
    ASSERT_EQ(kick.size(), 1u);
    // The loss as the grades go, the kick later, with the restart panel.
    EXPECT_EQ(loss, trace.hidden("Canvas/Ending Bar"));
    EXPECT_GT(kick[0], loss[0]);
    EXPECT_EQ(kick, trace.shown("Canvas/Restart"));
    EXPECT_EQ(cueFrames(audio, "retry"), trace.frames("click", "object", "Canvas/Restart/Retry"));
    EXPECT_EQ(names.back(), "retry");
}

TEST(SoundPlay, eachLevelPlaysItsErasMusicAndGoingOnInPlaceChangesIt) {
    TraceLog trace;
    PlayWorld w("right", "advance", 1);
    ASSERT_TRUE(w.playLevels(2));
    std::vector<std::string> music;
    for (const auto& j : trace.lines) {
        if (j.at("ev") == "sound" && j.contains("music")) music.push_back(j.at("music"));
    }
    // The first two levels are the 1950s and the 1920s (assets/levels).
    EXPECT_EQ(music, (std::vector<std::string>{"1950s", "1920s"}));
    EXPECT_EQ(w.runtime.recordedAudio()->music(), era::musicIndex("1920s"));
}

// ---- The settings panel

struct SettingsWorld {
    explicit SettingsWorld(const std::filesystem::path& dir)
        : prefs(dir), world("none", "reload", 1, std::string(ERA_SOURCE_DIR) + "/assets", app::Services{&prefs}) {
        world.seconds(0.2);
    }
    void tap(const std::string& path) {
        era::GameObject* o = world.engine->find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        const glm::vec2 at = era::UISystem::canvasPosition(*o);
        world.runtime.step(1.0 / kFps, {era::PointerEvent{era::PointerEvent::Kind::Down, at, 0}});
        world.runtime.step(1.0 / kFps, {era::PointerEvent{era::PointerEvent::Kind::Up, at, 0}});
    }
    era::RecordingAudio& audio() { return *world.runtime.recordedAudio(); }
    bool running() const { return game::GameManager::instance->isGameOn; }
    // The first tap was taken: the run is on, or its era's opening moment is.
    bool started() const { return !game::UIController::instance->isFirstTap; }

    era::SqlitePreferences prefs;
    PlayWorld world;
};

TEST(Settings, theGearOpensThePanelAndNoPressOnItStartsTheRun) {
    era::testing::TempDir dir("era-settings");
    SettingsWorld s(dir.path());
    s.tap("Canvas/Menu/Gear");
    EXPECT_TRUE(s.world.engine->find("Canvas/Settings")->activeInHierarchy());
    s.tap("Canvas/Settings/Card");                 // the card around the switches
    s.tap("Canvas/Settings/Title");
    s.world.runtime.step(1.0 / kFps, {era::PointerEvent{era::PointerEvent::Kind::Down, {0, 200}, 0}});  // the shade
    s.world.runtime.step(1.0 / kFps, {era::PointerEvent{era::PointerEvent::Kind::Up, {0, 200}, 0}});
    EXPECT_FALSE(s.started());
    s.tap("Canvas/Settings/Done");
    EXPECT_FALSE(s.world.engine->find("Canvas/Settings")->activeInHierarchy());
    EXPECT_FALSE(s.started());
    EXPECT_TRUE(cueFrames(s.audio(), "tap").empty());
    // Closed, the next press anywhere starts the run as before.
    s.world.runtime.step(1.0 / kFps, {era::PointerEvent{era::PointerEvent::Kind::Down, {0, 200}, 0}});
    EXPECT_TRUE(s.started());
    EXPECT_EQ(cueFrames(s.audio(), "tap").size(), 1u);
}

struct SwitchCase {
    const char* name;
    const char* control;
    const std::string* key;
};

class SettingsSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SettingsSwitch, flipsAtOnceIsStoredAndSurvivesARestart) {
    const SwitchCase& c = GetParam();
    era::testing::TempDir dir("era-settings");
    {
        SettingsWorld s(dir.path());
        EXPECT_EQ(s.prefs.getInt(*c.key, 1), 1);
        s.tap("Canvas/Menu/Gear");
        s.tap(std::string("Canvas/Settings/") + c.control + "/Switch");
        EXPECT_EQ(s.prefs.getInt(*c.key, 1), 0);
        EXPECT_EQ(s.audio().effectsOn(), *c.key != game::GamePreferences::sound);
        EXPECT_EQ(s.audio().musicOn(), *c.key != game::GamePreferences::music);
        if (*c.key == game::GamePreferences::music) {
            EXPECT_EQ(s.audio().music(), -1);  // faded out at once
        }
    }
    // A new process on the same data: still off, and the switch shows it.
    SettingsWorld again(dir.path());
    EXPECT_EQ(again.prefs.getInt(*c.key, 1), 0);
    EXPECT_EQ(again.audio().effectsOn(), *c.key != game::GamePreferences::sound);
    EXPECT_EQ(again.audio().musicOn(), *c.key != game::GamePreferences::music);
    auto* panel = again.world.engine->find("Canvas")->GetComponent<game::SettingsPanel>();
    ASSERT_NE(panel, nullptr);
    era::Image& pill = again.world.engine->find(std::string("Canvas/Settings/") + c.control + "/Switch")
                           ->RequireComponent<era::Image>();
    EXPECT_EQ(pill.color, panel->offColour);
    // And on again.
    again.tap("Canvas/Menu/Gear");
    again.tap(std::string("Canvas/Settings/") + c.control + "/Switch");
    EXPECT_EQ(again.prefs.getInt(*c.key, 0), 1);
    EXPECT_EQ(pill.color, panel->onColour);
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsSwitch,
                         ::testing::Values(SwitchCase{"Sound", "Sound", &game::GamePreferences::sound},
                                           SwitchCase{"Music", "Music", &game::GamePreferences::music},
                                           SwitchCase{"Vibration", "Vibration", &game::GamePreferences::vibration}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, withSoundAndMusicOffARunHearsNothingButStillFeelsTheWin) {
    era::testing::TempDir dir("era-settings");
    TraceLog trace;
    era::SqlitePreferences prefs(dir.path());
    prefs.setInt(game::GamePreferences::sound, 0);
    prefs.setInt(game::GamePreferences::music, 0);
    PlayWorld w("right", "reload", 1, std::string(ERA_SOURCE_DIR) + "/assets", app::Services{&prefs});
    ASSERT_TRUE(w.playLevels(1));
    EXPECT_TRUE(w.runtime.recordedAudio()->heard().empty());
    EXPECT_TRUE(trace.frames("sound", "cue", "win").empty());
    EXPECT_EQ(trace.frames("haptic", "pattern", "success").size(), 1u);
}

}  // namespace
