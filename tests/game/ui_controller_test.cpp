// The menu, the first tap, the HUD's progress bar and labels, the result panels and
// the next and restart controls.
#include "runway_world.h"

namespace game::testing {
namespace {

TEST(UIController, StartShowsTheMenuAndFillsTheLabels) {
    struct Case {
        int stored;
        const char* label;
    };
    for (Case c : {Case{0, "LEVEL 1"}, Case{9, "LEVEL 10"}}) {
        RunwayWorld w(c.stored);
        EXPECT_TRUE(w.active("Canvas/Menu"));
        EXPECT_FALSE(w.active("Canvas/Restart"));
        EXPECT_FALSE(w.active("Canvas/Win"));
        EXPECT_FALSE(w.active("Canvas/In Game"));
        EXPECT_FALSE(w.active("Canvas/Ending Bar"));
        EXPECT_EQ(w.text("Canvas/Menu/Level"), c.label);
        EXPECT_EQ(w.text("Canvas/In Game/Level"), c.label);
        EXPECT_EQ(w.text("Canvas/Menu/Name"), "ANNÉES FOLLES, STRASSE");
        EXPECT_EQ(w.text("Canvas/Win/Percentage"), "");
        EXPECT_EQ(w.text("Canvas/Restart/Percentage"), "");
        for (const char* card : {"Canvas/Grades/Card 1", "Canvas/Grades/Card 2", "Canvas/Grades/Card 3"}) {
            EXPECT_FALSE(w.active(card));
        }
        w.seconds(0.1);
        EXPECT_FLOAT_EQ(w.object("Canvas/Grades/Card 2").transform.localPosition.x, 800.0f);
        w.expectNoFaults();
    }
}

TEST(UIController, TheFirstTapStartsTheRunOnce) {
    RunwayWorld w;
    w.startRun();
    EXPECT_TRUE(w.gameOn());
    EXPECT_TRUE(w.camera().allowFollow);
    EXPECT_FALSE(w.active("Canvas/Menu"));
    EXPECT_TRUE(w.active("Canvas/In Game"));
    EXPECT_FLOAT_EQ(w.runner().currentSpeed, 4.0f);
    ASSERT_EQ(w.events().size(), 1u);
    EXPECT_EQ(w.events()[0].status, era::ProgressionStatus::Start);
    EXPECT_EQ(w.events()[0].id, "Level0");

    w.startRun();
    GameManager::instance->isGameOn = false;  // as after a result panel
    w.startRun();
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.events().size(), 1u);
}

TEST(UIController, TheProgressBarAndMarkerFollowTheRunnerToTheFinish) {
    struct Case {
        float z, fill, markerX;
    };
    // The finish line stands 90 units ahead of the runner's start.
    for (Case c : {Case{0, 0, 0}, Case{45, 0.5f, 183.5f}, Case{90, 1, 367}, Case{100, 1, 367}}) {
        RunwayWorld w;
        w.placeRunner(c.z);
        w.frame();
        EXPECT_FLOAT_EQ(w.fill("Canvas/In Game/Progress"), c.fill) << c.z;
        const glm::vec3 marker = w.object("Canvas/In Game/Track/Marker").transform.localPosition;
        EXPECT_FLOAT_EQ(marker.x, c.markerX) << c.z;
        EXPECT_EQ(marker.y, 12.0f);
        EXPECT_EQ(marker.z, 3.0f);
    }
}

TEST(UIController, ResultPanelsReportTheLevel) {
    RunwayWorld w(4);
    w.startRun();
    w.ui().ShowNext();
    EXPECT_TRUE(w.active("Canvas/Win"));
    EXPECT_FALSE(w.active("Canvas/In Game"));
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.events().back().status, era::ProgressionStatus::Complete);
    EXPECT_EQ(w.events().back().id, "Level4");
    EXPECT_EQ(w.events().back().score, 100) << "whatever the percentage";

    GameManager::instance->isGameOn = true;
    w.ui().ShowRestart();
    EXPECT_TRUE(w.active("Canvas/Restart"));
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.events().back().status, era::ProgressionStatus::Fail);
    EXPECT_EQ(w.events().back().id, "Level4");
}

TEST(UIController, TheFinalPercentageFillsTheHeartsOverOneAndAHalfSeconds) {
    struct Case {
        int percentage;
        const char* text;
        float from, to;
    };
    for (Case c : {Case{66, "66%", 0.0f, 0.66f}, Case{0, "0%", 1.0f, 0.0f}}) {
        RunwayWorld w;
        w.component<era::Image>("Canvas/Win/Heart 1").SetFillAmount(c.from);
        w.ui().SetFinalPercentage(c.percentage);
        EXPECT_EQ(w.text("Canvas/Win/Percentage"), c.text);
        EXPECT_EQ(w.text("Canvas/Restart/Percentage"), c.text);
        w.seconds(0.75);
        const float half = w.fill("Canvas/Win/Heart 1");
        EXPECT_GT(std::abs(half - c.from), 0.01f) << c.text;
        EXPECT_GT(std::abs(half - c.to), 0.01f) << c.text;
        w.seconds(0.75);
        EXPECT_NEAR(w.fill("Canvas/Win/Heart 1"), c.to, 1e-5f) << c.text;
        EXPECT_NEAR(w.fill("Canvas/Win/Heart 2"), c.to, 1e-5f) << c.text;
    }
}

TEST(UIController, NextAndRestartReloadTheSceneAfterATenthOfASecond) {
    struct Case {
        const char* name;
        void (UIController::*control)();
        int storedAfter;
    };
    for (Case c : {Case{"next", &UIController::NextLevel, 1}, Case{"restart", &UIController::RestartLevel, 0}}) {
        RunwayWorld w;
        const uint64_t loads = w.engine->sceneLoads();
        (w.ui().*c.control)();
        EXPECT_EQ(w.prefs.getInt("level", -1), c.storedAfter) << c.name;
        w.frames(2);
        EXPECT_EQ(w.engine->sceneLoads(), loads) << c.name;
        w.frames(2);
        EXPECT_EQ(w.engine->sceneLoads(), loads + 1) << c.name;
        w.frame();
        EXPECT_TRUE(w.active("Canvas/Menu")) << c.name << ": a new menu waits for a tap";
        w.expectNoFaults();
    }
}

}  // namespace
}  // namespace game::testing
