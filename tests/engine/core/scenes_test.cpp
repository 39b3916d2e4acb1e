// Scenes: built from their file; LoadScene rebuilds at the end of the frame,
// keeping only what is marked to survive.
#include "tests/engine/test_support.h"
#include "tests/support/temp_dir.h"

#include <filesystem>

namespace era::test {
namespace {

class ScenesTest : public EngineTest {};

TEST_F(ScenesTest, LoadSceneFileBuildsObjectsComponentsReferencesAndTemplates) {
    engine.loadSceneFile(fixture("basic.scene.json"));
    EXPECT_EQ(engine.activeSceneName(), "Basic");
    // These are Player and Level. The template Enemy is not among them, as templates have a root
    // list of their own, checked below.
    ASSERT_EQ(engine.roots().size(), 2u);

    GameObject* player = engine.find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->transform.position(), glm::vec3(1, 2, 3));
    Probe& p = player->RequireComponent<Probe>();
    EXPECT_FLOAT_EQ(p.speed, 4.5f);
    EXPECT_EQ(p.values.vector(), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(p.other);
    EXPECT_EQ(p.other->path(), "Level/Goal");
    EXPECT_EQ(p.other->tag, "Finish");
    // No frame has run yet, so the load itself wakes the objects.
    EXPECT_EQ(p.awakes, 1);
    EXPECT_FALSE(engine.find("Level/Hidden")->activeSelf());

    ASSERT_EQ(engine.templateRoots().size(), 1u);
    // Templates are found by path like scene objects, and the mark reaches their children too, as
    // Enemy/Gun shows.
    GameObject* enemy = engine.find("Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->isTemplate);
    EXPECT_TRUE(engine.find("Enemy/Gun")->isTemplate);
    EXPECT_EQ(enemy->RequireComponent<Probe>().awakes, 0) << "templates never run";

    frames(1);
    EXPECT_EQ(p.updates, 1);
    EXPECT_EQ(enemy->RequireComponent<Probe>().updates, 0);
}

TEST_F(ScenesTest, LoadSceneRebuildsAtTheEndOfTheFrameAndKeepsSurvivors) {
    engine.loadSceneFile(fixture("basic.scene.json"));
    frames(1);
    Probe& oldPlayer = probeAt("Player");
    // Differs from the 4.5 in the file, so the check after the reload can tell a rebuilt Player
    // from one that was kept.
    oldPlayer.speed = 99;
    Ref<Probe> oldRef(oldPlayer);

    Probe& keeper = probe("Keeper");
    keeper.speed = 12;
    Probe& keeperChild = probe("Keeper Child", &keeper.gameObject());
    // Only the parent is marked; Keeper Child has to survive through it.
    engine.dontDestroyOnLoad(keeper.gameObject());
    // Lets Keeper start before the reload, so that starts still being 1 afterwards proves it was
    // not started a second time.
    frames(1);
    Ref<Probe> keeperRef(keeper), keeperChildRef(keeperChild);

    bool requested = false, stillOldDuringFrame = false;
    // Keeper survives the load together with this hook, so without the flag it would ask for
    // another load in every later frame.
    keeper.onUpdate = [&](Probe&) {
        if (requested) return;
        requested = true;
        engine.LoadScene("Basic");
        stillOldDuringFrame = oldRef && engine.find("Player") == &oldPlayer.gameObject();
    };
    const uint64_t loads = engine.sceneLoads();
    frames(1);
    EXPECT_TRUE(stillOldDuringFrame) << "the load waits for the end of the frame";
    EXPECT_EQ(engine.sceneLoads(), loads + 1);

    // The old Player has been destroyed, so oldPlayer must not be touched from here on; only the
    // handle may be asked.
    EXPECT_FALSE(oldRef);
    Probe& newPlayer = probeAt("Player");
    EXPECT_FLOAT_EQ(newPlayer.speed, 4.5f) << "rebuilt from the file";
    EXPECT_EQ(newPlayer.awakes, 1);
    // The rebuild comes after the frame's starts and updates, so the new Player is awake but has
    // not started.
    EXPECT_EQ(newPlayer.starts, 0);

    // The survivor kept its state and its hierarchy, and is not woken again.
    ASSERT_TRUE(keeperRef);
    ASSERT_TRUE(keeperChildRef);
    EXPECT_FLOAT_EQ(keeperRef->speed, 12.0f);
    EXPECT_EQ(keeperRef->awakes, 1);
    EXPECT_EQ(keeperRef->starts, 1);
    EXPECT_EQ(engine.find("Keeper/Keeper Child"), &keeperChild.gameObject());

    // As at first load: the new scene starts in the next frame, in execution order.
    journal().clear();
    frames(1);
    EXPECT_EQ(newPlayer.starts, 1);
    EXPECT_EQ(newPlayer.updates, 1);
    // Goal starts before Player by execution order. The next check shows that the newcomers'
    // starts come before the updates of a survivor that started long ago.
    EXPECT_LT(journalIndex("Goal.start"), journalIndex("Player.start"));
    EXPECT_LT(journalIndex("Player.start"), journalIndex("Keeper.update"));
    EXPECT_EQ(keeperRef->starts, 1);
}

// The request itself does not fail; the unknown name becomes a warning and the running scene
// stays, with the handle to Player still valid.
TEST_F(ScenesTest, LoadingAnUnknownSceneNameWarnsAndStays) {
    engine.loadSceneFile(fixture("basic.scene.json"));
    Ref<GameObject> player(engine.find("Player"));
    engine.LoadScene("Nowhere");
    frames(1);
    EXPECT_TRUE(player);
    EXPECT_EQ(engine.activeSceneName(), "Basic");
    EXPECT_THAT(log().lastWarning(), ::testing::HasSubstr("Nowhere"));
}

// A file changed under the running game: the reload fails before anything
// changes, the scene that runs plays on, and the log (and so the trace) says why.
TEST_F(ScenesTest, AReloadFromADamagedOrMissingFileWarnsAndKeepsTheRunningScene) {
    namespace fs = std::filesystem;
    struct Damage {
        const char* name;
        const char* file;      // of the scene's two files
        const char* contents;  // nullptr: deleted
        const char* warning;   // in the warning
    };
    // Each row damages one file in one way. The last column is a part of the warning that sets
    // this cause apart from the others.
    const Damage damages[] = {
        {"cut short", "basic.scene.json", "{\"scene\": \"Basic\", \"objects\": [{\"na", "not valid JSON"},
        {"deleted", "basic.scene.json", nullptr, "cannot open the file"},
        {"include deleted", "enemy.templates.json", nullptr, "cannot open the included file"},
        {"include changed", "enemy.templates.json", "{\"templates\": [{\"name\": 5}]}", "expected a name"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        era::testing::TempDir dir("era-reload");
        // Every case works on its own copy, so the shared fixtures stay intact. Both files are
        // copied because the scene includes the template file.
        for (const char* f : {"basic.scene.json", "enemy.templates.json"}) fs::copy_file(fixture(f), dir / f);
        const std::string scene = (dir / "basic.scene.json").string();
        // The engine is shared by all the cases, so this load replaces the scene left by the
        // previous one. LoadScene("Basic") must then read the file in this case's directory, and
        // the counters below are compared with values taken after this load.
        engine.loadSceneFile(scene);
        frames(2);
        Ref<Probe> player(probeAt("Player"));
        const uint64_t loads = engine.sceneLoads();
        const size_t objects = engine.objectCount();
        const uint64_t warnings = log().warningCount();
        const std::string good = era::testing::readBytes(dir / d.file);

        if (d.contents) {
            era::testing::writeBytes(dir / d.file, d.contents);
        } else {
            fs::remove(dir / d.file);
        }
        engine.LoadScene("Basic");
        // The load is carried out at the end of this frame, so a failure to read or parse would
        // surface here. It has to end as a single warning and not as an exception leaving the
        // frame.
        ASSERT_NO_THROW(frames(1));
        EXPECT_EQ(engine.sceneLoads(), loads);
        EXPECT_EQ(engine.objectCount(), objects);
        EXPECT_EQ(log().warningCount(), warnings + 1);
        EXPECT_THAT(log().lastWarning(), ::testing::HasSubstr(d.warning));
        // When the include is at fault, the warning must name the included file and not just the
        // scene that includes it.
        EXPECT_THAT(log().lastWarning(), ::testing::HasSubstr((dir / d.file).string()));
        ASSERT_TRUE(player);
        const int updates = player->updates;
        frames(1);
        EXPECT_EQ(player->updates, updates + 1) << "the old scene runs on";

        // Mended, the next reload goes through.
        era::testing::writeBytes(dir / d.file, good);
        // Exactly one more load than before the damage shows that the failed attempt was not
        // counted. The handle reading empty shows that the old Player was really replaced.
        engine.LoadScene("Basic");
        frames(1);
        EXPECT_EQ(engine.sceneLoads(), loads + 1);
        EXPECT_FALSE(player);
        EXPECT_NE(engine.find("Player"), nullptr);
    }
}

}  // namespace
}  // namespace era::test
