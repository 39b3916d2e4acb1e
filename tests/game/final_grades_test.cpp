// The final grades sequence: cards swinging and sliding in, the ending bar filling one
// grade after another, and the decision 2.75 s after the start.
#include "runway_world.h"

namespace game::testing {
namespace {

// Runs the grades sequence frame by frame and records when the cards arrive, how full the bar is
// at those moments and when the ending shows. The sequence runs on scaled time, so the tests keep
// the scaled and the real clock apart. Cards slide to x 400 half a second apart, and the bar fills
// by one grade between arrivals. The ending then runs before the bar is hidden, an order the last
// test proves by making the ending fault.
const char* const kCards[] = {"Canvas/Grades/Card 1", "Canvas/Grades/Card 2", "Canvas/Grades/Card 3"};

TEST(FinalGrades, CardsArriveOneAfterAnotherAndTheEndingFollowsInScaledTime) {
    struct Case {
        int grades[3];
        float timeScale;
        float endFill;
    };
    // The end fill is the sum of the grades over the maximum of 15: 5 + 2 + 0 gives 7/15, and
    // three fives fill the bar.
    const Case cases[] = {
        {{5, 2, 0}, 1.0f, 7.0f / 15.0f},
        {{5, 5, 5}, 1.0f, 1.0f},
        {{0, 0, 0}, 1.0f, 0.0f},
        {{5, 2, 0}, 0.5f, 7.0f / 15.0f},
    };
    for (const Case& c : cases) {
        RunwayWorld w;
        PlayerController& r = w.runner();
        r.topGrade = c.grades[0];
        r.middleGrade = c.grades[1];
        r.bottomGrade = c.grades[2];
        r.winCounter = 3;  // a win: the win panel marks when Ending has run
        w.engine->time.timeScale = c.timeScale;
        w.seconds(0.2);  // the start step's slide to x 800 is over
        // Both clocks are read before the start, because at half speed they drift apart.
        const double t0 = w.engine->time.time;
        const double real0 = w.engine->time.unscaledTime;
        w.ui().SetFinalGradesUI();

        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(w.active(kCards[i]));
            EXPECT_EQ(w.text(std::string(kCards[i]) + "/Label"), std::to_string(c.grades[i]));
        }
        EXPECT_TRUE(w.active("Canvas/Ending Bar"));
        EXPECT_FLOAT_EQ(w.fill("Canvas/Ending Bar/Fill"), 0.0f);

        // -1 means not seen yet, so only the first frame that meets a condition is recorded.
        double arrived[3] = {-1, -1, -1};
        double ended = -1, endedReal = -1;
        float fillAtCard2 = -1, fillAtCard3 = -1;
        bool barShownWhileCardsShow = true;
        while (w.engine->time.time - t0 < 3.5) {
            w.frame();
            const double t = w.engine->time.time - t0;
            for (int i = 0; i < 3; ++i) {
                // Exact comparison works because a finished slide puts the card on its target
                // value itself.
                if (arrived[i] < 0 && w.object(kCards[i]).transform.localPosition.x == 400.0f) {
                    arrived[i] = t;
                    if (i == 1) fillAtCard2 = w.fill("Canvas/Ending Bar/Fill");
                    if (i == 2) fillAtCard3 = w.fill("Canvas/Ending Bar/Fill");
                }
            }
            if (ended < 0 && w.active("Canvas/Win")) {
                ended = t;
                endedReal = w.engine->time.unscaledTime - real0;
            }
            // This must follow the win check above: the bar may vanish in the very frame the win
            // panel appears, and ended is then already set.
            if (ended < 0 && !w.active("Canvas/Ending Bar")) barShownWhileCardsShow = false;
        }
        // One frame in scaled seconds, 1/30 at full speed and 1/60 at half. The tolerance widens
        // with later steps, since delays of up to a frame add up along the chain.
        const double frame = c.timeScale / 30.0;
        EXPECT_NEAR(arrived[0], 0.5, 1.5 * frame) << c.timeScale;
        EXPECT_NEAR(arrived[1], 1.0, 2.5 * frame) << c.timeScale;
        EXPECT_NEAR(arrived[2], 1.5, 3.5 * frame) << c.timeScale;
        EXPECT_NEAR(ended, 2.75, 3.5 * frame) << c.timeScale;
        // At half speed 2.75 scaled seconds take 5.5 real ones; the tolerance here counts real
        // frames.
        EXPECT_NEAR(endedReal, 2.75 / c.timeScale, 3.5 / 30.0) << c.timeScale;
        EXPECT_NEAR(fillAtCard2, c.grades[0] / 15.0f, 1e-5f) << "the top grade filled before card 2";
        // For grades 5, 2, 0 the bar stands at 5/15 when card 2 arrives and at 7/15 when card 3
        // does.
        EXPECT_NEAR(fillAtCard3, (c.grades[0] + c.grades[1]) / 15.0f, 1e-5f);
        EXPECT_NEAR(w.fill("Canvas/Ending Bar/Fill"), c.endFill, 1e-5f);
        EXPECT_TRUE(barShownWhileCardsShow);
        EXPECT_FALSE(w.active("Canvas/Ending Bar"));
        for (const char* card : kCards) {
            EXPECT_FALSE(w.active(card));
            EXPECT_FLOAT_EQ(w.object(card).transform.localPosition.x, 400.0f) << "hidden where it arrived";
        }
        w.expectNoFaults();
    }
}

TEST(FinalGrades, EveryCardSwingsToItsOwnEqualYAndZAngle) {
    RunwayWorld w;
    // A fourth card swings too, but gets no text and does not slide in.
    GameObject& extra = w.engine->createObject("Card 4", &w.object("Canvas/Grades"));
    extra.transform.localPosition = {800, -600, 0};
    w.ui().finalGrades.Add(&extra);
    w.ui().SetFinalGradesUI();
    EXPECT_TRUE(extra.activeSelf());
    w.seconds(0.5);  // one swing out
    for (GameObject* card : {&w.object(kCards[0]), &w.object(kCards[1]), &w.object(kCards[2]), &extra}) {
        const glm::vec3 euler = era::Transform::toEuler(card->transform.rotation());
        EXPECT_NEAR(euler.x, 0.0f, 0.05f) << card->name;
        // One angle is used for both axes. The slack of 0.05 covers the trip through a quaternion
        // and back.
        EXPECT_NEAR(euler.y, euler.z, 0.05f) << card->name;
        EXPECT_GE(euler.y, 25.0f - 0.05f) << card->name;
        EXPECT_LE(euler.y, 44.0f + 0.05f) << card->name;
        EXPECT_NEAR(euler.y, std::round(euler.y), 0.05f) << card->name << ": a whole number of degrees";
    }
    w.seconds(0.5);  // and back
    EXPECT_LT(glm::length(glm::vec3(era::Transform::toEuler(extra.transform.rotation()))), 0.1f);
    w.seconds(2.0);
    EXPECT_FALSE(extra.activeSelf());
    // It was hidden with the others but never slid, so it is still where the test put it.
    EXPECT_FLOAT_EQ(extra.transform.localPosition.x, 800.0f);
}

TEST(FinalGrades, StoppingFreezesTheCardsAndHidesTheBarOnlyAfterTheEnding) {
    RunwayWorld w;
    w.ui().SetFinalGradesUI();
    w.seconds(0.25);
    w.runner().MaleAnim.reset();  // the loss ending now faults at its first step
    w.ui().Invoke("StopGradesRotation", 0.0f);  // through the engine, inside its fault guard
    w.frame();
    const glm::quat frozen = w.object(kCards[0]).transform.rotation();
    const float x = w.object(kCards[0]).transform.localPosition.x;
    w.seconds(0.5);
    // The stop came in mid-swing, and half a second later rotation and position must be bit for
    // bit the same.
    EXPECT_EQ(w.object(kCards[0]).transform.rotation(), frozen);
    EXPECT_EQ(w.object(kCards[0]).transform.localPosition.x, x);
    EXPECT_FALSE(w.active(kCards[0]));
    EXPECT_TRUE(w.active("Canvas/Ending Bar")) << "the fault in Ending came before the bar was hidden";
    EXPECT_EQ(era::log().errorCount(), 1u);
}

}  // namespace
}  // namespace game::testing
