// Dressing and judging the chosen pieces, the slot grades at the finish, the win and
// loss endings, and the runner's in-scene reset.
#include "runway_world.h"

#include <glm/gtc/epsilon.hpp>

namespace game::testing {
namespace {

// Each test builds a fresh RunwayWorld and works on it either by calling the runner's methods
// directly or by playing a run through playLevel, then reads public fields, active flags and
// component states. CheckPlayerClothe stores one answer per slot, and OnTriggerEnter with this
// collider turns stagesAnswers and buttonPressed into slot grades and winCounter. Ending and
// FemaleEndingKick are also tried alone with their inputs set by hand. Grading reads the arrays as
// they stand, so a test has to fill them before the finish.
era::Collider& finishLine(RunwayWorld& w) {
    return w.level().finishLine->RequireComponent<era::BoxCollider>();
}

// Compares axis by axis with an absolute tolerance, so it tests a box and not a distance: an
// offset of 0.0009 on all three axes passes at the default 0.001. One axis out of range is enough
// to return false.
bool near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

TEST(Judging, ATapWearsThePieceOfThatYearAndJudgesIt) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    // Moves the model away from its place first, so that the position check at the end of the test
    // shows it was put back and had not simply stayed there.
    w.object("Runner/Female").transform.localPosition = {5.0f, 5.0f, 5.0f};

    r.CheckPlayerClothe(1990, 0);
    EXPECT_TRUE(w.active("Runner/Female/Top 1990"));
    EXPECT_TRUE(r.stagesAnswers[0]);
    EXPECT_TRUE(w.component<era::ParticleSystem>("Runner/True Emoji").isPlaying());
    EXPECT_TRUE(w.active("Runner/True Emoji")) << "a played effect shows";

    // Choosing again in slot 0 replaces both the piece and the verdict, so the stored answer falls
    // from true back to false instead of keeping the earlier success.
    r.CheckPlayerClothe(2000, 0);
    EXPECT_FALSE(w.active("Runner/Female/Top 1990")) << "one piece per slot: the last chosen";
    EXPECT_TRUE(w.active("Runner/Female/Top 2000"));
    EXPECT_FALSE(r.stagesAnswers[0]);
    EXPECT_FALSE(w.component<era::ParticleSystem>("Runner/True Emoji").isPlaying());
    EXPECT_TRUE(w.component<era::ParticleSystem>("Runner/False Emoji").isPlaying());

    // Slot 2 is the bottom piece. This right choice follows a wrong one on purpose: the wrong
    // effect is still playing from the previous call, so its disappearance is caused by this one.
    r.CheckPlayerClothe(1990, 2);
    EXPECT_TRUE(w.active("Runner/Female/Bottom 1990"));
    EXPECT_TRUE(w.active("Runner/Female/Top 2000")) << "other slots keep their piece";
    EXPECT_TRUE(r.stagesAnswers[2]);
    EXPECT_FALSE(w.active("Runner/False Emoji")) << "the right effect hides the wrong one";

    // The ending model stays undrawn during the run, and the runner model is put back.
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female").enabled);
    // The position is read after a stepped frame, so the test leaves open whether the dressing
    // call or the frame's update restores it.
    w.frame();
    EXPECT_TRUE(near(w.object("Runner/Female").transform.localPosition, {-1.06f, -0.8f, 0.0f}));
}

TEST(Judging, AYearOrSlotWithNoPieceDressesAndJudgesNothing) {
    struct Case {
        int year, clotheID;
    };
    // Slots run from 0 to 2 and outfits exist for 1990 and 2000. The first case has a valid slot
    // with an unknown year; the other two have a known year with a slot just above and just below
    // the range, so the year lookup alone cannot reject them.
    for (Case c : {Case{1980, 0}, Case{1990, 3}, Case{1990, -1}}) {
        RunwayWorld w;
        PlayerController& r = w.runner();
        // Wears and judges a valid middle piece first, giving the bad call something to spoil: it
        // must neither undress slot 1 nor change its answer.
        r.CheckPlayerClothe(1990, 1);
        // Switched on by hand so that finding it off afterwards proves the call ran through to its
        // last step, even though no piece matched.
        w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Hips").enabled = true;
        r.CheckPlayerClothe(c.year, c.clotheID);
        EXPECT_TRUE(w.active("Runner/Female/Middle 1990")) << c.year << "/" << c.clotheID;
        EXPECT_TRUE(r.stagesAnswers[1]);
        EXPECT_FALSE(r.stagesAnswers[0] || r.stagesAnswers[2]);
        EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Hips").enabled)
            << "the closing mesh switch-off still runs";
        w.expectNoFaults();
    }
}

TEST(Judging, OutfitsSharingAYearLeaveTheLaterOneWorn) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    // Two outfits now match 1990. The search must not stop at the first match: entry 0's top goes
    // on and entry 1's replaces it, while the answer remains true because the year asked for is
    // still the right one.
    r.characterInfoList.at(1)._year = 1990;
    r.CheckPlayerClothe(1990, 0);
    EXPECT_FALSE(w.active("Runner/Female/Top 1990"));
    EXPECT_TRUE(w.active("Runner/Female/Top 2000"));
    EXPECT_TRUE(r.stagesAnswers[0]);
}

TEST(Judging, TheFinishGradesEverySlot) {
    struct Case {
        const char* name;
        // Both arrays are needed because a false answer has two meanings: with the button pressed
        // it is a wrong guess worth 1 or 2 points, without a press the slot is untouched and worth
        // 0.
        std::array<bool, 3> answers, pressed;
        // A range per slot, since a wrong guess draws its points at random. Fixed grades use the
        // same number for both ends.
        int minGrade[3], maxGrade[3];
        // The percentage is a whole number cut off, not rounded: 2 wins of 3 give 66, and 1 of 3
        // gives 33.
        int wins, percentage;
    };
    // In the second case the slots grade 5, 5 and then 1 or 2, so the total is 11 or 12, with 2
    // wins and 66 percent.
    const Case cases[] = {
        {"three right", {true, true, true}, {true, true, true}, {5, 5, 5}, {5, 5, 5}, 3, 100},
        {"two right, one wrong", {true, true, false}, {true, true, true}, {5, 5, 1}, {5, 5, 2}, 2, 66},
        {"one right, two untouched", {false, true, false}, {false, true, false}, {0, 5, 0}, {0, 5, 0}, 1, 33},
        {"no tap", {false, false, false}, {false, false, false}, {0, 0, 0}, {0, 0, 0}, 0, 0},
        {"all wrong", {false, false, false}, {true, true, true}, {1, 1, 1}, {2, 2, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        RunwayWorld w;
        PlayerController& r = w.runner();
        w.startRun();
        // Writes the answers straight into the runner instead of tapping, so the grading is tested
        // apart from the dressing.
        r.stagesAnswers = c.answers;
        r.buttonPressed = c.pressed;
        r.OnTriggerEnter(finishLine(w));
        const int grades[] = {r.topGrade, r.middleGrade, r.bottomGrade};
        for (int s = 0; s < 3; ++s) {
            EXPECT_GE(grades[s], c.minGrade[s]) << c.name << " slot " << s;
            EXPECT_LE(grades[s], c.maxGrade[s]) << c.name << " slot " << s;
        }
        // Compared with the sum of the grades actually drawn, because the total of a case with
        // wrong guesses is not known beforehand.
        EXPECT_EQ(r.grade, grades[0] + grades[1] + grades[2]) << c.name;
        EXPECT_EQ(r.winCounter, c.wins) << c.name;
        EXPECT_EQ(PlayerController::Percentage(r.winCounter), c.percentage) << c.name;
        EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f) << c.name;
        EXPECT_TRUE(w.level().finishLine) << "the finish object stays";
    }
}

TEST(Judging, AWrongGuessDrawsOneOrTwoPointsAndBothHappen) {
    // Indexed by the grade itself, so entry 0 stays unused. The assertion before the write keeps
    // the index at 1 or 2; a grade of 5 would land outside the array.
    bool seen[3] = {};
    for (int i = 0; i < 40; ++i) {
        RunwayWorld w;
        // Seeding with the loop index makes the forty draws the same in every run, so the demand
        // that both grades appear cannot fail by chance.
        w.engine->random.seed(static_cast<uint64_t>(i));
        w.runner().CheckPlayerClothe(1990, 0);
        w.runner().CheckPlayerClothe(2000, 0);  // right, then wrong: the last tap counts
        // Set by hand next to the direct calls: without a recorded press, a false answer would
        // grade 0 as an untouched slot.
        w.runner().buttonPressed[0] = true;
        w.runner().OnTriggerEnter(finishLine(w));
        ASSERT_TRUE(w.runner().topGrade == 1 || w.runner().topGrade == 2) << w.runner().topGrade;
        seen[w.runner().topGrade] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);

    // The same two choices in the opposite order. No seed is needed, because a right last choice
    // has the fixed grade 5.
    RunwayWorld w;
    w.runner().CheckPlayerClothe(2000, 0);
    w.runner().CheckPlayerClothe(1990, 0);
    w.runner().buttonPressed[0] = true;
    w.runner().OnTriggerEnter(finishLine(w));
    EXPECT_EQ(w.runner().topGrade, 5);
}

TEST(Judging, TheFinishShowsTheEndingModelInsteadOfTheRunnerModel) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    w.startRun();
    r.CheckPlayerClothe(1990, 0);
    // The same year and slot go to the runner and to the FemaleContoller instance before the
    // finish swaps the models, and the piece must then be drawn on the ending model.
    FemaleContoller::instance->CheckPlayerClothe(1990, 0);
    r.OnTriggerEnter(finishLine(w));
    EXPECT_FALSE(w.active("Runner/Female"));
    EXPECT_TRUE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female").enabled);
    EXPECT_TRUE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Top 1990").enabled);
    // The ragdoll body is still held at the finish; the kick in the loss ending is what releases
    // it.
    EXPECT_TRUE(w.component<era::Rigidbody>("Runner/Ending Female/Hips").isKinematic);
    EXPECT_TRUE(w.male().GetBool("Idle"));
    EXPECT_FALSE(w.male().GetBool("Walk"));
    EXPECT_TRUE(w.female().GetBool("Idle"));
    EXPECT_FALSE(w.camera().allowFollow);
    EXPECT_EQ(w.camera().transform().parent(), &w.object("Runner/Stages/Grade").transform);
}

TEST(Judging, NumberNeedsToWinIsTheLeastWinningCount) {
    struct Case {
        int need, wins;
        bool win;
    };
    // The rule is wins >= need. The cases sit on the limit (2 of 2), just below it (1 of 2, 2 of
    // 3) and above it (3 of 2), and a need of 0 is met with no wins at all.
    for (Case c : {Case{2, 2, true}, Case{2, 1, false}, Case{2, 3, true}, Case{0, 0, true}, Case{3, 2, false}}) {
        RunwayWorld w;
        w.runner().NumberNeedsToWin = c.need;
        w.runner().winCounter = c.wins;
        // Called without a finish trigger, so winCounter is used as set above and not counted from
        // the answers.
        w.runner().Ending();
        EXPECT_EQ(w.active("Canvas/Win"), c.win) << c.need << "/" << c.wins;
        EXPECT_EQ(w.male().GetBool("Kik"), !c.win) << c.need << "/" << c.wins;
    }
}

// Plays the level from the first tap, answering each checkpoint right or wrong.
void playLevel(RunwayWorld& w, const std::string& pattern) {
    w.startRun();
    for (char answer : pattern) {
        // A fatal assertion leaves only this helper, not the test that called it. The caller then
        // goes on and has to notice the missing ending through its own wait.
        ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 20));
        const std::string panel = w.openPanel();
        // Only 'r' picks the right year; any other letter picks 2000. So "rrw" taps 1990, 1990,
        // 2000 and ends with two wins.
        w.buttonWithYear(panel, answer == 'r' ? 1990 : 2000).Click();
        // Waiting for the panel to close keeps the next letter from being spent on the panel just
        // answered.
        ASSERT_TRUE(w.runUntil([&] { return w.openPanel() == ""; }, 8));
    }
}

TEST(Judging, AWinDancesShowsTheWinPanelAndPlaysSuccessWhenVibrationIsOn) {
    for (bool vibration : {true, false}) {
        RunwayWorld w(0, vibration);
        playLevel(w, "rrw");
        ASSERT_TRUE(w.runUntil([&] { return w.active("Canvas/Win"); }, 30)) << vibration;
        EXPECT_TRUE(w.male().GetBool("Dance"));
        EXPECT_TRUE(w.female().GetBool("Dance"));
        EXPECT_FALSE(w.active("Canvas/In Game"));
        EXPECT_FALSE(w.gameOn());
        EXPECT_EQ(w.text("Canvas/Win/Percentage"), "66%");
        EXPECT_EQ(w.runner().winCounter, 2);
        const auto played = w.hapticsPlayed();
        if (vibration) {
            // Compares the whole list, so a success pattern played twice fails as well as one not
            // played.
            EXPECT_EQ(played, std::vector<era::HapticPattern>{era::HapticPattern::Success});
        } else {
            EXPECT_TRUE(played.empty());
        }
        const auto events = w.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().status, era::ProgressionStatus::Complete);
        EXPECT_EQ(events.back().id, "Level0");
        // The reported score is not the percentage on the panel: this run shows 66% and still
        // reports 100.
        EXPECT_EQ(events.back().score, 100);
        w.expectNoFaults();
    }
}

TEST(Judging, ALossTurnsTheMaleWhoseKickFreesAndPushesTheRagdoll) {
    RunwayWorld w;
    // One right answer of three, where two were enough in the win test, so the run ends in a loss
    // at 33%.
    playLevel(w, "wrw");
    ASSERT_TRUE(w.runUntil([&] { return w.male().GetBool("Kik"); }, 30));
    EXPECT_FALSE(w.male().GetBool("Idle"));
    EXPECT_FALSE(w.active("Canvas/Restart")) << "the restart panel waits for the kick";

    // Saved now because the kick sends the model away, while the male turns towards where it stood
    // at the loss.
    const glm::vec3 target = w.object("Runner/Ending Female").transform.position();
    const double lossAt = w.engine->time.time;

    // The kick clip's event (0.3 s into the clip) releases the ragdoll and shows the result.
    ASSERT_TRUE(w.runUntil([&] { return w.active("Canvas/Restart"); }, 2));
    EXPECT_NEAR(w.engine->time.time - lossAt, 0.3, 0.1);
    EXPECT_FALSE(w.component<era::Animator>("Runner/Ending Female").enabled);
    auto& hips = w.component<era::Rigidbody>("Runner/Ending Female/Hips");
    EXPECT_FALSE(hips.isKinematic);
    // The vector from the male to the model, times ten and not normalised, so it points away from
    // the male and its strength depends on the distance. Both the root body and the hips must get
    // this same impulse.
    const glm::vec3 kick = 10.0f * (w.object("Runner/Ending Female").transform.position() -
                                    w.object("Male").transform.position());
    EXPECT_TRUE(near(hips.pendingImpulse, kick)) << "not yet applied by a fixed step";
    EXPECT_TRUE(near(w.component<era::Rigidbody>("Runner/Ending Female").pendingImpulse, kick));
    EXPECT_FALSE(w.active("Canvas/In Game"));
    EXPECT_FALSE(w.gameOn());
    EXPECT_EQ(w.text("Canvas/Restart/Percentage"), "33%");
    EXPECT_EQ(w.hapticsPlayed(), std::vector<era::HapticPattern>{era::HapticPattern::Failure});
    EXPECT_EQ(w.events().back().status, era::ProgressionStatus::Fail);
    EXPECT_EQ(w.events().back().id, "Level0");
    // Taken after the impulse checks, since stepping frames would use the impulses up. The dot
    // product below is positive for any movement with a part along the kick, so a path that also
    // falls still passes.
    const glm::vec3 before = w.object("Runner/Ending Female/Hips").transform.position();
    w.frames(10);
    const glm::vec3 moved = w.object("Runner/Ending Female/Hips").transform.position() - before;
    EXPECT_GT(glm::dot(moved, kick), 0.0f) << "the ragdoll flies the way it was kicked";

    // Meanwhile the look-at has turned the male, in 0.5 s, to where the model stood.
    w.runUntil([&] { return w.engine->time.time - lossAt >= 0.55; }, 1);
    // Normalised because forward() is compared as a unit direction. The wait runs to 0.55 s, a
    // little past the 0.5 s turn, and the tolerance is ten times the default.
    const glm::vec3 toModel = glm::normalize(target - w.object("Male").transform.position());
    EXPECT_TRUE(near(w.object("Male").transform.forward(), toModel, 1e-2f));
    w.expectNoFaults();
}

TEST(Judging, TheKickGrowsWithTheDistanceToTheMale) {
    RunwayWorld w;
    auto& hips = w.component<era::Rigidbody>("Runner/Ending Female/Hips");
    const glm::vec3 model = w.object("Runner/Ending Female").transform.position();
    const glm::vec3 away{3.0f, 0.0f, 4.0f};
    glm::vec3 impulses[2];
    for (int i = 0; i < 2; ++i) {
        // The offset (3, 0, 4) is 5 long. The first pass puts the male 5 away and gives the
        // impulse (30, 0, 40); the second puts him 10 away and gives (60, 0, 80).
        w.object("Male").transform.localPosition = model - away * static_cast<float>(i + 1);
        // No frame runs between the two kicks to use up the impulse, so it is cleared by hand and
        // each reading holds one kick alone.
        hips.pendingImpulse = glm::vec3(0.0f);
        w.runner().FemaleEndingKick();
        impulses[i] = hips.pendingImpulse;
    }
    EXPECT_TRUE(near(impulses[0], 10.0f * away));
    EXPECT_TRUE(near(impulses[1], 2.0f * impulses[0]));
}

TEST(Judging, TheInSceneResetLeavesABareRunnerAndAHiddenKinematicEndingModel) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    w.startRun();
    r.CheckPlayerClothe(1990, 0);
    FemaleContoller::instance->CheckPlayerClothe(1990, 0);
    r.buttonPressed = {true, false, false};
    // Counter, press and grades are all made non-zero before the reset, otherwise the zero checks
    // would hold without it.
    r.chechPointsCounter = 3;
    r.OnTriggerEnter(finishLine(w));
    // The finish leaves the hips kinematic, so they are freed here; only then does the kinematic
    // check show that the reset took hold of them again.
    r.FemaleEndingKick();  // the kicked state: free bodies
    w.frame();

    r.UpdateFemaleClothe();
    EXPECT_TRUE(w.active("Runner/Female"));
    // Goes through all six pieces on both models, including those not worn in this test, so a
    // reset that only took off the current piece's slot would not be enough.
    for (const char* piece : {"Top 1990", "Middle 1990", "Bottom 1990", "Top 2000", "Middle 2000", "Bottom 2000"}) {
        EXPECT_FALSE(w.active(std::string("Runner/Female/") + piece)) << piece;
        EXPECT_FALSE(w.active(std::string("Runner/Ending Female/") + piece)) << piece;
    }
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female").enabled);
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Hips").enabled);
    EXPECT_TRUE(w.component<era::Rigidbody>("Runner/Ending Female/Hips").isKinematic);
    // The extra parentheses keep the comma in the array type from splitting the macro's arguments.
    EXPECT_EQ(r.stagesAnswers, (std::array<bool, 3>{}));
    EXPECT_EQ(r.buttonPressed, (std::array<bool, 3>{}));
    // One sum covers four fields because the grades are 0 or more, so they cannot cancel out.
    EXPECT_EQ(r.grade + r.topGrade + r.middleGrade + r.bottomGrade, 0);
    EXPECT_EQ(r.chechPointsCounter, 0);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f);
    EXPECT_TRUE(w.female().GetBool("Idle"));
    EXPECT_FALSE(w.active("Runner/True Emoji"));
    // One entry for each of the two outfits. An emptied list would count 0, and collecting a
    // second time would count 4.
    EXPECT_EQ(r.topClothe.Count(), 2) << "the slot lists keep what the start collected";
}

}  // namespace
}  // namespace game::testing
