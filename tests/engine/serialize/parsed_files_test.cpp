// Parsed scene files are kept for the next build (in a cache its owner passes):
// a file whose text changed must be read afresh, whether it is the scene or a
// file it includes, and one whose stamp is old and unchanged is not read at all.
#include "tests/engine/test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace era::test {
namespace {

class ParsedFilesTest : public EngineTest {
protected:
    ParsedFilesTest() {
        // One folder per test: ctest runs them side by side.
        dir = std::filesystem::path(ERA_BINARY_DIR) / "parsed_files_test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    // The scene's Player and the included template's speed, as built now.
    std::pair<float, float> speeds() {
        SceneSource source;
        source.cache = &cache;
        BuiltScene built = buildSceneFile((dir / "main.scene.json").string(), registry, source);
        float player = -1.0f, enemy = -1.0f;
        for (const auto& o : built.objects) {
            if (o->name == "Player") player = o->RequireComponent<Probe>().speed;
            if (o->name == "Enemy") enemy = o->RequireComponent<Probe>().speed;
        }
        return {player, enemy};
    }
    static std::string scene(int speed) {
        return R"({"scene": "Main", "include": ["enemy.json"], "objects": [)"
               R"({"name": "Player", "components": [{"type": "Probe", "speed": )" +
               std::to_string(speed) + "}]}]}";
    }
    static std::string enemy(int speed) {
        return R"({"templates": [{"name": "Enemy", "components": [{"type": "Probe", "speed": )" +
               std::to_string(speed) + "}]}]}";
    }

    // Back-dates both files past the racy window, as content shipped long ago is.
    void age() {
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const char* name : {"main.scene.json", "enemy.json"}) std::filesystem::last_write_time(dir / name, old);
    }

    std::filesystem::path dir;
    SceneFileCache cache;
};

TEST_F(ParsedFilesTest, AChangedSceneOrIncludedFileIsReadAfreshAndAnUnchangedOneGivesTheSameScene) {
    write("main.scene.json", scene(1));
    write("enemy.json", enemy(5));
    EXPECT_EQ(speeds(), std::make_pair(1.0f, 5.0f));
    EXPECT_EQ(speeds(), std::make_pair(1.0f, 5.0f)) << "built again from the kept files";

    write("main.scene.json", scene(2));  // same length: only the text tells
    EXPECT_EQ(speeds(), std::make_pair(2.0f, 5.0f));
    write("enemy.json", enemy(7));
    EXPECT_EQ(speeds(), std::make_pair(2.0f, 7.0f));

    write("enemy.json", R"({"templates": [)");
    EXPECT_THROW(speeds(), SceneError) << "a kept good copy must not hide the broken file";
}

TEST_F(ParsedFilesTest, AFileWhoseStampIsOldAndUnchangedIsNotReadAgainButAnyChangeToItIs) {
    write("main.scene.json", scene(1));
    write("enemy.json", enemy(5));
    age();
    EXPECT_EQ(speeds(), std::make_pair(1.0f, 5.0f));
    const uint64_t reads = cache.reads(), parses = cache.parses();
    EXPECT_EQ(parses, 2u);
    EXPECT_EQ(speeds(), std::make_pair(1.0f, 5.0f));
    EXPECT_EQ(cache.reads(), reads) << "an unchanged stamp: built from the kept documents";

    write("enemy.json", enemy(7));  // same length, written now: its stamp changed
    EXPECT_EQ(speeds(), std::make_pair(1.0f, 7.0f));
    EXPECT_EQ(cache.parses(), parses + 1) << "only the changed file is parsed again";
    std::filesystem::remove(dir / "enemy.json");
    EXPECT_THROW(speeds(), SceneError) << "a deleted include is missed, not served from memory";
}

}  // namespace
}  // namespace era::test
