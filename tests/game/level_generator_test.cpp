// LevelGenerator: which templates become the current level and the level ahead,
// where they stand, the stored retry template, and the gate between them.
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game/model/text.h"
#include "game/level/level_info.h"
#include "game_test_support.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace game::testing {
namespace {

// GeneratorWorld writes the stored level, retry index and restart flag, then steps the first
// frame, in which the generator places the current level and the one ahead. The tests identify a
// copy by its template's name and compare its pose with that template or with the current copy.
// Later ones reload through GameManager or call GenerateNextLevel directly. Where a template is
// drawn at random, the expected value is read back from the stored retry index or from the copy
// itself, and several seeds are tried.
constexpr float kAhead = 100.0f;  // 2 x levelLengt in levels.json

void expectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
// A rotation and its negated quaternion are the same turn, so the dot product may be 1 or -1 and
// the sign is dropped. The tolerance of 0.0001 lets through a difference of about 1.6 degrees.
void expectSameRotation(const glm::quat& a, const glm::quat& b, const char* what) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << what;
}

// Has to be built in a fixed order: the seed and stored values first, then the scene, then the
// flag, then the frame that generates. A value set after that frame would not affect the levels
// already placed.
struct GeneratorWorld : GameWorld {
    // Stored values are set before the first frame, where the game manager's start builds.
    GeneratorWorld(int storedLevel, bool restart, int storedRetry, uint64_t seed = 1,
                   const char* scene = "levels.json") {
        engine->random.seed(seed);
        engine->service<era::PreferencesStore>().setInt("level", storedLevel);
        engine->service<era::PreferencesStore>().setInt("retrylevel", storedRetry);
        load(scene);
        // Sits between load and frame because the instance comes from the loaded scene, and the
        // flag has to be set before the start step reads it.
        GlobalVariables::instance->saveLevel = restart;
        frame();
    }
    LevelGenerator& gen() { return *LevelGenerator::instance; }
    const era::GameObject& templ(int i) { return *gen().levels[i]; }
    // Copies keep their template's name, so the name leads back to the index. This needs distinct
    // names in the list; with a repeated one the first match wins. Returns -1 when nothing
    // matches.
    int templateIndexOf(const era::GameObject& copy) {
        for (int i = 0; i < gen().levels.Count(); ++i) {
            if (gen().levels[i]->name == copy.name) return i;
        }
        return -1;
    }
    era::GameObject* gateOf(era::GameObject& owner) {
        for (era::Transform* c : owner.transform.children()) {
            // rfind with position 0 is a starts-with test. "Gate B" passes, while "Gate Spot",
            // which shares the prefix, is left out by name because it is no gate.
            if (c->gameObject().name.rfind("Gate ", 0) == 0 && c->gameObject().name != "Gate Spot") {
                return &c->gameObject();
            }
        }
        return nullptr;
    }
};

TEST(LevelGenerator, GenerateLevelPicksTheCurrentTemplate) {
    struct Case {
        const char* what;
        int stored;
        bool restart;
        int storedRetry;
        int current;      // template index, or -1: drawn (then it is the stored retry)
        int currentLevel; // -1: the drawn index
        int retryAfter;   // -1: the drawn index
    };
    // The list has four templates, 0 to 3. Going on at stored level 9 draws an index and uses it
    // for the template, currentLevel and the retry value. A restart at 9 with retry 2 replays
    // template 2 and keeps currentLevel at 9. A retry of 7 or -1 is outside the list, so a new
    // index is drawn and stored, but currentLevel is still 9.
    const Case cases[] = {
        {"fresh install", 0, false, 0, 0, 0, 0},
        {"inside the list", 2, true, 3, 2, 2, 3},
        {"last authored", 3, false, 1, 3, 3, 1},
        {"beyond, going on", 9, false, 2, -1, -1, -1},
        {"beyond, restart", 9, true, 2, 2, 9, 2},
        {"beyond, restart, retry too big", 9, true, 7, -1, 9, -1},
        {"beyond, restart, retry negative", 9, true, -1, -1, 9, -1},
    };
    for (const Case& c : cases) {
        // Several seeds per case: the fixed rows must give the same result under each of them, and
        // the drawn rows get more than one draw.
        for (uint64_t seed : {1u, 2u, 3u}) {
            GeneratorWorld w(c.stored, c.restart, c.storedRetry, seed);
            SCOPED_TRACE(c.what);
            // Read after the world has started, so it holds the new draw where one was made and
            // not the value passed in.
            const int retry = GamePreferences::GetLevelRetry();
            const int current = w.templateIndexOf(*w.gen().thisLevel);
            ASSERT_GE(retry, 0);
            ASSERT_LT(retry, 4);
            // For a drawn row the stored retry index serves as the expected template, which also
            // proves that the index saved is the one used.
            EXPECT_EQ(current, c.current >= 0 ? c.current : retry);
            EXPECT_EQ(w.gen().currentLevel, c.currentLevel >= 0 ? c.currentLevel : retry);
            if (c.retryAfter >= 0) {
                EXPECT_EQ(retry, c.retryAfter);
            }
            EXPECT_EQ(GamePreferences::GetLevel(), c.stored) << "the stored level is not touched";
            // The current copy stands at its template's own pose, under the generator.
            const era::GameObject& t = w.templ(current);
            expectNear(w.gen().thisLevel->transform.position(), t.transform.position(), "position");
            expectSameRotation(w.gen().thisLevel->transform.rotation(), t.transform.rotation(),
                               "rotation");
            EXPECT_EQ(w.gen().thisLevel->transform.parent(), &w.gen().transform());
        }
    }
}

TEST(LevelGenerator, InsideTheListTheLevelAheadIsTheNextTemplateTurnedLikeTheCurrent) {
    GeneratorWorld w(1, false, 0);
    era::GameObject& next = *w.gen().nextLevel;
    // Stored level 1 puts template 1 in place and template 2 ahead. The copy takes its position
    // from template 2, moved 100 along z, but its rotation from template 1.
    EXPECT_EQ(w.templateIndexOf(next), 2);
    expectNear(next.transform.position(), w.templ(2).transform.position() + glm::vec3(0, 0, kAhead),
               "ahead along z");
    expectSameRotation(next.transform.rotation(), w.templ(1).transform.rotation(),
                       "the current template's rotation");
    EXPECT_EQ(next.transform.parent(), &w.gen().transform());
}

TEST(LevelGenerator, FromTheLastTemplateOnTheLevelAheadIsDrawnWithItsOwnPose) {
    // Stored level 3 is the last index, so the next one would be 4, outside the list; 9 is far
    // beyond it. Both must fall back to a draw.
    for (int stored : {3, 9}) {
        std::set<int> seen;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            GeneratorWorld w(stored, false, 0, seed);
            era::GameObject& next = *w.gen().nextLevel;
            const int i = w.templateIndexOf(next);
            ASSERT_GE(i, 0);
            seen.insert(i);
            expectNear(next.transform.position(),
                       w.templ(i).transform.position() + glm::vec3(0, 0, kAhead), "ahead");
            // Unlike the level ahead inside the list, a drawn one keeps its own template's
            // rotation and does not take over the current one's.
            expectSameRotation(next.transform.rotation(), w.templ(i).transform.rotation(),
                               "its own rotation");
        }
        // Twenty seeds must give at least two different templates. One fixed choice would satisfy
        // every pose check above and fail only here.
        EXPECT_GT(seen.size(), 1u) << "stored " << stored << ": the level ahead is drawn";
    }
}

TEST(LevelGenerator, TheGateAnnouncesTheLevelAheadInUpperCase) {
    GeneratorWorld w(0, false, 0);
    era::GameObject* gate = w.gateOf(*w.gen().thisLevel);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->name, "Gate B") << "the gate named by the level ahead";
    EXPECT_EQ(gate->transform.child(0).gameObject().GetComponent<era::TextMesh>()->text(),
              "ROCK AND ROLL");
    const LevelInfo& current = w.gen().thisLevel->RequireComponent<LevelInfo>();
    expectNear(gate->transform.position(), current.gatePosition->transform.position(),
               "at the current level's gate position");
    // This looks up the gate standing in the scene itself, the one copied from. The copy moves to
    // the gate position but does not take over that spot's rotation.
    expectSameRotation(gate->transform.rotation(),
                       w.engine->find("Gate B")->transform.rotation(), "the gate's own rotation");
    // Only letters change case.
    GeneratorWorld last(2, false, 0);
    // Stored level 2 has the last template ahead. Its sign shows the comma, space and digits
    // unchanged and the final letter raised.
    era::GameObject* sign = &last.gateOf(*last.gen().thisLevel)->transform.child(0).gameObject();
    EXPECT_EQ(sign->GetComponent<era::TextMesh>()->text(), "GRUNGE, 1990S");
}

TEST(LevelGenerator, PlacedCopiesOwnTheirLists) {
    GeneratorWorld w(0, false, 0);
    const LevelInfo& copy = w.gen().thisLevel->RequireComponent<LevelInfo>();
    const LevelInfo& templ = w.templ(0).RequireComponent<LevelInfo>();
    // The lists must be equal in content but separate in storage. If a copy shared its template's
    // list, a change made during play would carry over into every later copy.
    EXPECT_FALSE(copy.falseYears.sameAs(templ.falseYears));
    EXPECT_EQ(copy.falseYears.vector(), templ.falseYears.vector());
    EXPECT_FALSE(copy.levelClothe.sameAs(templ.levelClothe));
    EXPECT_EQ(copy.levelClothe->_year, 1920);
}

TEST(LevelGenerator, RestartsReplayTheDrawnTemplateUntilGoingOn) {
    GeneratorWorld w(9, false, 0, 5);
    const int drawn = GamePreferences::GetLevelRetry();
    EXPECT_EQ(w.templateIndexOf(*w.gen().thisLevel), drawn);
    for (int restart = 0; restart < 3; ++restart) {
        // The 0.1 is a delay before the reload, and the nine frames stepped next cover it and the
        // start of the new scene.
        GameManager::instance->RestartLevel(0.1f);
        w.seconds(0.3);
        EXPECT_EQ(w.templateIndexOf(*w.gen().thisLevel), drawn) << "restart " << restart;
        // The first start, going on, set currentLevel to the drawn index. After a restart it is
        // the stored level 9, while the template stays the drawn one.
        EXPECT_EQ(w.gen().currentLevel, 9);
        EXPECT_EQ(GamePreferences::GetLevelRetry(), drawn);
    }
    GameManager::instance->NextLevel(0.1f);
    w.seconds(0.3);
    EXPECT_EQ(GamePreferences::GetLevel(), 10);
    // The new draw may repeat the old index, so the test does not ask for a different one; it
    // checks that level, template and stored retry agree.
    EXPECT_EQ(w.gen().currentLevel, GamePreferences::GetLevelRetry()) << "a new draw";
    EXPECT_EQ(w.templateIndexOf(*w.gen().thisLevel), GamePreferences::GetLevelRetry());
}

TEST(LevelGenerator, WithOneTemplateEveryLevelIsACopyOfIt) {
    GeneratorWorld w(0, false, 0, 1, "one_level.json");
    // Each pass ends by going on, so the stored level runs through 0, 1 and 2 during the checks
    // and ends at 3, well past a list of one.
    for (int reload = 0; reload < 3; ++reload) {
        EXPECT_EQ(w.gen().thisLevel->name, "Only Level");
        EXPECT_EQ(w.gen().nextLevel->name, "Only Level");
        // The spacing comes from the scene: here it is 60, not the 100 of kAhead, so a template at
        // z 5 puts the next copy at 65.
        expectNear(w.gen().nextLevel->transform.position(), {0, 0, 65}, "60 ahead of z 5");
        EXPECT_EQ(GamePreferences::GetLevelRetry(), 0);
        GameManager::instance->NextLevel(0.1f);
        w.seconds(0.3);
    }
    EXPECT_EQ(GamePreferences::GetLevel(), 3);
}

TEST(LevelGenerator, AMissingTemplateEndsOnlyThatStep) {
    // Uses the plain GameWorld because the template has to be removed between load and the first
    // frame, and GeneratorWorld's constructor already steps that frame.
    GameWorld world;
    world.load("levels.json");
    LevelGenerator::instance->levels[1] = nullptr;
    // Counted before the frame, so the rise afterwards belongs to this fault and not to anything
    // logged while loading.
    const uint64_t errors = era::log().errorCount();
    world.frame();
    EXPECT_GT(era::log().errorCount(), errors);
    EXPECT_TRUE(LevelGenerator::instance->thisLevel) << "placed before the fault";
    EXPECT_FALSE(LevelGenerator::instance->nextLevel);
    world.frames(3);  // the game goes on
}

// ---- GenerateNextLevel, as the in-scene advance calls it

TEST(LevelGenerator, GenerateNextLevelPicksTheTemplateAhead) {
    // The world always starts at stored level 0 and each case's values are set afterwards, so the
    // call is tested apart from the first placement.
    struct Case {
        const char* what;
        int stored;  // already raised by the advance
        bool restart;
        int next;         // template index, or -1: drawn
        bool ownRotation; // else the rotation of levels[stored]
        int retryAfter;   // the stored retry index afterwards
        int currentLevel;
    };
    // Stored level 1 takes template 2 next. Stored level 3 has no next entry and draws, leaving
    // the retry index at 0. At 6 after a restart the draw changes neither retry nor currentLevel.
    // Going on at 6 draws from a range holding just index 3, so both values are certain to be 3.
    const Case cases[] = {
        {"inside the list", 1, false, 2, false, 0, 1},
        {"last authored", 3, false, -1, true, 0, 3},
        {"beyond, after a restart", 6, true, -1, true, 0, 6},
        {"beyond, going on", 6, false, -1, true, 3, 3},  // drawn from [3, 4)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorWorld w(0, false, 0);
        era::GameObject& current = *w.gen().thisLevel;
        // Moves the current copy to z 37. The next one must stand at 37 + 100 = 137, with x and y
        // still taken from its template.
        current.transform.localPosition.z = 37.0f;  // measured from the copy, not its template
        GamePreferences::SetLevel(c.stored);
        GlobalVariables::instance->saveLevel = c.restart;
        w.gen().GenerateNextLevel();
        era::GameObject& next = *w.gen().nextLevel;
        const int i = w.templateIndexOf(next);
        if (c.next >= 0) {
            EXPECT_EQ(i, c.next);
        }
        ASSERT_GE(i, 0);
        const glm::vec3 t = w.templ(i).transform.position();
        expectNear(next.transform.position(), {t.x, t.y, 37.0f + kAhead}, "position");
        // The second branch is evaluated only for the row inside the list. With a stored level of
        // 6 it would index past the four templates.
        const glm::quat rot = c.ownRotation ? w.templ(i).transform.rotation()
                                            : w.templ(c.stored).transform.rotation();
        expectSameRotation(next.transform.rotation(), rot, "rotation");
        EXPECT_EQ(GamePreferences::GetLevelRetry(), c.retryAfter);
        EXPECT_EQ(w.gen().currentLevel, c.currentLevel);
        // Its gate stands at the current level's gate position and belongs to the level ahead.
        era::GameObject* gate = w.gateOf(next);
        ASSERT_NE(gate, nullptr);
        expectNear(gate->transform.position(),
                   current.RequireComponent<LevelInfo>().gatePosition->transform.position(), "gate");
        // The template may be drawn, so the expected sign is worked out from the name of the level
        // actually placed.
        EXPECT_EQ(gate->transform.child(0).gameObject().GetComponent<era::TextMesh>()->text(),
                  upperCase(next.RequireComponent<LevelInfo>().levelName));
    }
}

// A level with a sky of its own paints the main camera's background while it is
// current; one without leaves the camera's colour as the scene set it.
TEST(LevelGenerator, TheCurrentLevelsSkyIsTheCamerasBackground) {
    struct Case {
        const char* what;
        int stored;
        glm::vec4 clear;
    };
    // The second row expects the colour the scene gave the camera, so a level without a sky must
    // leave it alone instead of clearing it.
    const Case cases[] = {
        {"a level with a sky", 0, {0.17f, 0.14f, 0.22f, 1.0f}},
        {"a level without", 1, {0.1f, 0.2f, 0.3f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorWorld w(c.stored, false, 0, 1, "sky_levels.json");
        era::Camera* camera = era::Camera::main();
        ASSERT_NE(camera, nullptr);
        // Walks through all four channels, alpha included, and prints the index of one that
        // differs.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(camera->clearColor[i], c.clear[i], 1e-5f) << i;
    }
}

}  // namespace
}  // namespace game::testing
