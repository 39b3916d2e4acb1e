// Bad scene files: one SceneError naming the file and the place, and the
// running scene left exactly as it was.
#include "engine/core/standard.h"
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

struct BadFile {
    const char* name;   // test name
    const char* scene;  // under fixtures/engine/bad/
    const char* file;   // the file the error names (the scene, or an included file)
    const char* where;  // JSON pointer, or line and column
    const char* what;   // the start of the explanation
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.scene; }

class BadSceneFile : public EngineTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneFile, ThrowsSceneErrorNamingTheFileAndThePlaceAndLeavesTheSceneAlone) {
    const BadFile& c = GetParam();
    engine.loadSceneFile(fixture("basic.scene.json"));
    frames(1);
    Ref<Probe> player(probeAt("Player"));
    const size_t objects = engine.objectCount();
    const size_t live = ObjectTable::get().liveCount();
    const uint64_t loads = engine.sceneLoads();

    const std::string path = fixture(std::string("bad/") + c.scene);
    std::string message;
    try {
        engine.loadSceneFile(path);
        ADD_FAILURE() << "no SceneError for " << c.scene;
    } catch (const SceneError& e) {
        message = e.what();
        EXPECT_EQ(e.file(), fixture(std::string("bad/") + c.file));
        EXPECT_EQ(e.where(), c.where);
    }
    EXPECT_THAT(message, ::testing::StartsWith(fixture(std::string("bad/") + c.file) + ": " +
                                               c.where + ": " + c.what));

    // Nothing half-built: the old scene runs on, and no new object lingers.
    EXPECT_EQ(engine.activeSceneName(), "Basic");
    EXPECT_EQ(engine.activeScenePath(), fixture("basic.scene.json"));
    EXPECT_EQ(engine.sceneLoads(), loads);
    EXPECT_EQ(engine.objectCount(), objects);
    EXPECT_EQ(ObjectTable::get().liveCount(), live);
    ASSERT_TRUE(player);
    frames(1);
    EXPECT_EQ(player->updates, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSceneFile,
    ::testing::Values(
        BadFile{"MalformedJson", "malformed.scene.json", "malformed.scene.json", "line 4, column 18",
                "not valid JSON (syntax error"},
        // Only whitespace between two numbers: still two tokens, and the place is in the text as written.
        BadFile{"SpacedNumbers", "spaced_numbers.scene.json", "spaced_numbers.scene.json", "line 4, column 34",
                "not valid JSON (syntax error"},
        BadFile{"UnknownComponentType", "unknown_type.scene.json", "unknown_type.scene.json",
                "/objects/0/components/0/type", "unknown component type \"Nope\""},
        BadFile{"UnknownField", "unknown_field.scene.json", "unknown_field.scene.json",
                "/objects/0/children/0/components/0/sped", "unknown field \"sped\""},
        BadFile{"WrongKindOfValue", "wrong_kind.scene.json", "wrong_kind.scene.json",
                "/objects/0/components/0/speed", "expected a number, got a string"},
        BadFile{"ReferenceToNoObject", "missing_ref.scene.json", "missing_ref.scene.json",
                "/objects/1/components/0/other", "no object at \"Level/Nobody\""},
        BadFile{"ReferenceToAnObjectWithoutTheComponent", "wrong_component_ref.scene.json",
                "wrong_component_ref.scene.json", "/objects/1/components/0/peer",
                "object \"Level\" has no Probe"},
        BadFile{"IncludeCycle", "include_cycle.scene.json", "cycle/b.json", "/include/0",
                "includes itself"},
        BadFile{"BadValueInAnIncludedFile", "bad_include.scene.json", "broken.templates.json",
                "/templates/0/components/0/values/1", "expected a whole number, got a string"},
        BadFile{"MissingIncludedFile", "missing_include.scene.json", "missing_include.scene.json",
                "/include/0", "cannot open the included file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFile, AMissingSceneFileIsASceneError) {
    ComponentRegistry registry;
    Engine engine(registry);
    EXPECT_THROW(engine.loadSceneFile(fixture("bad/no_such.scene.json")), SceneError);
}

TEST(SceneFile, AButtonsCueMustBeASoundTheGameHas) {
    ComponentRegistry registry;
    registerEngineComponents(registry);
    auto scene = [](const std::string& cue) {
        return R"({"scene": "Cue", "objects": [{"name": "B", "components": [{"type": "Button", "cue": ")" + cue +
               R"("}]}]})";
    };
    EXPECT_NO_THROW(buildSceneText(scene("retry"), "cue.scene.json", registry, fixture("")));
    try {
        buildSceneText(scene("retyr"), "cue.scene.json", registry, fixture(""));
        ADD_FAILURE() << "an unknown cue was accepted";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.where(), "/objects/0/components/0/cue");
        EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown cue \"retyr\""));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("retry"));  // names what would do
    }
}

TEST(SceneFile, AFileIncludedTwiceAddsItsTemplatesOnce) {
    ComponentRegistry registry;
    registry.add<Probe>();
    BuiltScene built = buildSceneText(
        R"({"scene": "Twice", "include": ["enemy.templates.json", "./enemy.templates.json"],
            "objects": [{"name": "Player", "components": [{"type": "Probe"}]}]})",
        "twice.scene.json", registry, fixture(""));
    EXPECT_EQ(built.templateRoots.size(), 1u);
}

}  // namespace
}  // namespace era::test
