// The menu, the first tap, the HUD's progress bar and labels, the result panels and
// the next and restart controls.
#include "runway_world.h"

namespace game::testing {
namespace {

// The stored level counts from 0 and the labels from 1: a store of 9 must read "LEVEL 10", on the
// menu and on the hidden in-game panel alike. The world's constructor writes the store before it
// loads the scene, so Start already sees it.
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
        // Upper-casing has to work on whole letters, not ASCII bytes: É keeps its accent and ß
        // turns into the two letters SS.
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

// Three taps, one start. The second lands during the run; the third lands after isGameOn is
// cleared by hand, so a guard that looked at isGameOn alone would start the run and report it a
// second time.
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
    // The analytics id keeps the stored count from 0, so the level labelled "LEVEL 1" is reported
    // as "Level0".
    EXPECT_EQ(w.events()[0].id, "Level0");

    w.startRun();
    GameManager::instance->isGameOn = false;  // as after a result panel
    w.startRun();
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.events().size(), 1u);
}

// Progress is the runner's z over the 90 units to the finish, held at 1 beyond it, and the
// marker's x is that share of 367. At z 45 the fill is 0.5 and x is 183.5; at z 100 both stay at
// their finish values.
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

    // ShowNext has already cleared the flag. Setting it again makes the check below prove that
    // ShowRestart clears it too.
    GameManager::instance->isGameOn = true;
    w.ui().ShowRestart();
    EXPECT_TRUE(w.active("Canvas/Restart"));
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.events().back().status, era::ProgressionStatus::Fail);
    EXPECT_EQ(w.events().back().id, "Level4");
}

// Each case starts Heart 1 at a fill away from its target, one below and one above, so both rising
// and falling are seen. The labels are set at once; the fill takes 1.5 s.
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
        // Halfway through, the fill must have left its start and not yet reached its end. That
        // rules out a jump without fixing the curve: for 66% a straight line would give about
        // 0.33.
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
        // Read before any further frame runs: the store has to be updated at the press, ahead of
        // the reload. The default of -1 tells a missing key from a stored 0, which restart
        // expects.
        EXPECT_EQ(w.prefs.getInt("level", -1), c.storedAfter) << c.name;
        // Two frames of 1/30 s make 0.067 s, short of the tenth; two more make 0.133 s, past it.
        w.frames(2);
        EXPECT_EQ(w.engine->sceneLoads(), loads) << c.name;
        w.frames(2);
        EXPECT_EQ(w.engine->sceneLoads(), loads + 1) << c.name;
        w.frame();
        EXPECT_TRUE(w.active("Canvas/Menu")) << c.name << ": a new menu waits for a tap";
        w.expectNoFaults();
    }
}

// ---- The interface's optional parts (runway_era.json turns them on)

constexpr const char* kEra = "runway_era.json";

// Counts the stars of a row whose image is fully opaque. A star of lower alpha counts as unlit but
// is still looked up, so the row must have all five children S1 to S5.
int litStars(RunwayWorld& w, const std::string& row) {
    int lit = 0;
    for (const char* star : {"/S1", "/S2", "/S3", "/S4", "/S5"}) {
        if (w.component<era::Image>(row + star).color.a == 1.0f) ++lit;
    }
    return lit;
}

// The tap shows the era's title on its own, and the run begins when that closes, between 1.4 and
// 1.6 s later. The start event belongs to the tap, so the count has to be 1 during the moment and
// still 1 once the run has begun.
TEST(UIController, TheRunOpensWithItsErasMomentThenStarts) {
    RunwayWorld w(0, true, kEra);
    EXPECT_EQ(w.text("Canvas/Intro/Title"), "1990s \xc2\xb7 Années folles, Straße");
    EXPECT_EQ(w.text("Canvas/In Game/Decade"), "1990s");
    EXPECT_FALSE(w.active("Canvas/Intro"));
    w.startRun();
    EXPECT_TRUE(w.active("Canvas/Intro"));
    EXPECT_FALSE(w.active("Canvas/Menu"));
    EXPECT_FALSE(w.active("Canvas/In Game")) << "the moment is its own";
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.runner().currentSpeed, 0.0f);
    ASSERT_EQ(w.events().size(), 1u) << "the level starts at the tap";
    w.seconds(1.4);
    EXPECT_TRUE(w.active("Canvas/Intro"));
    EXPECT_FALSE(w.gameOn());
    w.seconds(0.2);
    EXPECT_FALSE(w.active("Canvas/Intro"));
    EXPECT_TRUE(w.gameOn());
    EXPECT_TRUE(w.active("Canvas/In Game"));
    EXPECT_FLOAT_EQ(w.runner().currentSpeed, 4.0f);
    EXPECT_EQ(w.events().size(), 1u);
    w.expectNoFaults();
}

// The decade is the year rounded down to a ten, so 1977 gives "1970s". With an empty name the dot
// goes too, leaving "2000s". No world is needed because eraTitle is static.
TEST(UIController, AnErasTitleNamesItsDecade) {
    struct Case {
        int year;
        const char* name;
        const char* title;
    };
    for (Case c : {Case{1950, "Rock 'n' Roll Diner", "1950s \xc2\xb7 Rock 'n' Roll Diner"},
                   Case{1977, "Disco Remix", "1970s \xc2\xb7 Disco Remix"}, Case{2000, "", "2000s"},
                   Case{2019, "Athleisure Park", "2010s \xc2\xb7 Athleisure Park"}}) {
        EXPECT_EQ(UIController::eraTitle(c.year, c.name), c.title) << c.year;
    }
}

// The first level's hand: over the right piece of an open panel until a right
// choice, then never again, on this run or the next.
TEST(UIController, TheHandPointsAtTheRightPieceUntilTheFirstRightChoice) {
    RunwayWorld w(0, true, kEra);
    w.startRun();
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 20));
    const std::string panel = w.openPanel();
    w.frame();
    ASSERT_TRUE(w.active("Canvas/Hand"));
    era::Button& right = w.buttonWithYear(panel, 1990);
    const glm::vec2 at = era::UISystem::canvasPosition(right.gameObject());
    const glm::vec3 hand = w.object("Canvas/Hand").transform.localPosition;
    EXPECT_NEAR(hand.x, at.x + 50.0f, 1e-3f);
    EXPECT_NEAR(hand.y, at.y - 120.0f, 31.0f) << "below the piece, bobbing toward it";
    EXPECT_EQ(era::engine().findSystem<era::UISystem>()->buttonAt({hand.x, hand.y}), nullptr)
        << "the hand takes no presses";

    w.buttonWithYear(panel, 2000).Click();
    w.frame();
    EXPECT_TRUE(w.active("Canvas/Hand")) << "a wrong choice teaches nothing";
    EXPECT_EQ(w.prefs.getInt("choicelearned", 0), 0);
    right.Click();
    w.frame();
    EXPECT_FALSE(w.active("Canvas/Hand"));
    EXPECT_EQ(w.prefs.getInt("choicelearned", 0), 1);

    // The first panel has to close before the wait for an open one, or that wait would end at once
    // on the same panel.
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() == ""; }, 8));
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 20));
    w.frame();
    EXPECT_FALSE(w.active("Canvas/Hand")) << "learned: the next panel has no hand";
    w.expectNoFaults();
}

TEST(UIController, NoHandOnceLearnedOrPastTheFirstLevel) {
    struct Case {
        int level;
        bool learned;
    };
    for (Case c : {Case{0, true}, Case{3, false}}) {
        RunwayWorld w(c.level, true, kEra);
        // The constructor's first frame has already run Start, so this value needs the second
        // Start below to be read.
        if (c.learned) w.prefs.setInt("choicelearned", 1);
        w.ui().Start();  // reads the store as a level does when it opens
        w.startRun();
        bool shown = false;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 20));
            for (int f = 0; f < 10; ++f, w.frame()) shown = shown || w.active("Canvas/Hand");
            ASSERT_TRUE(w.runUntil([&] { return w.openPanel() == ""; }, 8));
        }
        EXPECT_FALSE(shown) << "level " << c.level << (c.learned ? ", learned" : "");
    }
}

// The grades are written straight to the runner, so no run is needed. The cases take in the limits
// 0 and 5, and 5, 2, 0 differ in each slot, so cards filled in the wrong order would show.
TEST(UIController, GradeCardsSayTheirGradeOutOfFiveWithAsManyStars) {
    struct Case {
        int top, middle, bottom;
    };
    for (Case c : {Case{5, 2, 0}, Case{1, 5, 5}}) {
        RunwayWorld w(0, true, kEra);
        w.runner().topGrade = c.top;
        w.runner().middleGrade = c.middle;
        w.runner().bottomGrade = c.bottom;
        w.ui().SetFinalGradesUI();
        const int grades[3] = {c.top, c.middle, c.bottom};
        for (int i = 0; i < 3; ++i) {
            const std::string card = "Canvas/Grades/Card " + std::to_string(i + 1);
            EXPECT_EQ(w.text(card + "/Label"), std::to_string(grades[i]) + "/5") << card;
            EXPECT_EQ(litStars(w, card + "/Stars"), grades[i]) << card;
        }
    }
}

TEST(UIController, AWinBurstsInTheLevelsColoursAndALossDoesNot) {
    RunwayWorld w(0, true, kEra);
    w.startRun();
    // The loss comes first because a win turns the bursts on, and nothing here turns them off
    // again.
    w.ui().ShowRestart();
    EXPECT_FALSE(w.active("Party/Burst 1"));
    w.ui().ShowNext();
    const glm::vec4 palette[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::string burst = "Party/Burst " + std::to_string(i + 1);
        auto& fx = w.component<era::ParticleSystem>(burst);
        EXPECT_TRUE(fx.isPlaying()) << burst;
        // Two colours serve three bursts by wrapping round: red, blue, red.
        EXPECT_EQ(fx.color, palette[i % 2]) << burst;
    }
}

}  // namespace
}  // namespace game::testing
