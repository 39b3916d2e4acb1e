// World-space elements that face the way the camera looks, and the button wiggle.
#include "game_world.h"

namespace game::testing {
namespace {

// q and -q are the same rotation, hence the absolute value. For unit quaternions the dot product
// is the cosine of half the angle between them, so the tolerance of 1e-5 lets about half a degree
// through.
bool sameRotation(const glm::quat& a, const glm::quat& b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

// Two signs at different places must end with the same rotation; turning each to face the camera's
// position would give them different ones.
TEST(UILookatCamera, TakesTheCamerasOrientationWhereverItStands) {
    GameWorld w;
    w.load("widgets.json");
    w.find("Main Camera")->transform.localRotation = era::Transform::fromEuler({0, 90, 0});
    w.frame();
    for (const char* sign : {"Sign Near", "Sign Far"}) {
        const era::Transform& t = w.find(sign)->transform;
        EXPECT_TRUE(sameRotation(t.rotation(), era::Transform::fromEuler({0, 90, 0}))) << sign;
        EXPECT_NEAR(t.forward().x, 1.0f, 1e-5f) << sign;
    }
    // Tilted too: the camera's up is the sign's up.
    w.find("Main Camera")->transform.localRotation = era::Transform::fromEuler({20, -30, 15});
    w.frame();
    EXPECT_TRUE(sameRotation(w.find("Sign Near")->transform.rotation(),
                             w.find("Main Camera")->transform.rotation()));
}

// At a time scale of 0.1, five frames are 0.167 s of real time but 0.017 s of game time, so a
// wiggle run on game time would still be going at the last check. The button rests at scale 2, so
// a reset to 1 would fail as well.
TEST(WiggleButtons, AClickPunchesTheScaleForAFixedRealTimeAndRestsWhereItStarted) {
    for (float timeScale : {1.0f, 0.1f}) {
        GameWorld w;
        w.load("widgets.json");
        w.frame();
        w.engine->time.timeScale = timeScale;
        era::GameObject& button = *w.find("Canvas/Play");
        button.RequireComponent<era::Button>().Click();
        w.frames(2);
        EXPECT_NE(button.transform.localScale, glm::vec3(2.0f)) << timeScale << ": wiggling";
        w.frames(3);  // 5 frames of 1/30 s: 0.15 s of real time
        EXPECT_EQ(button.transform.localScale, glm::vec3(2.0f)) << timeScale;
    }
}

TEST(WiggleButtons, RepeatedClicksNeverAccumulate) {
    GameWorld w;
    w.load("widgets.json");
    w.frame();
    era::GameObject& button = *w.find("Canvas/Play");
    era::Button& b = button.RequireComponent<era::Button>();
    for (int i = 0; i < 6; ++i) {
        b.Click();
        w.frame();
        b.Click();  // completes the running wiggle first
        EXPECT_EQ(button.transform.localScale, glm::vec3(2.0f)) << "before the new wiggle, click " << i;
        // Leaves the new wiggle unfinished, so the next round's first click interrupts one too.
        w.frame();
    }
    w.seconds(0.2);
    EXPECT_EQ(button.transform.localScale, glm::vec3(2.0f));
}

}  // namespace
}  // namespace game::testing
