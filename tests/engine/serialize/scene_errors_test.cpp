// Bad scene files: one SceneError naming the file and the place, and the
// running scene left exactly as it was.
#include "engine/standard/standard.h"
#include "tests/engine/test_support.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <filesystem>

namespace era::test {
namespace {

namespace fs = std::filesystem;

struct BadFile {
    const char* name;   // test name
    const char* scene;  // under fixtures/engine/bad/, or under the folder `make` fills
    const char* file;   // the file the error names (the scene, or an included file)
    const char* where;  // JSON pointer, or line and column
    const char* what;   // the start of the explanation; with `exact`, all of it ("{dir}": the scene's folder)
    bool exact = false;
    void (*make)(const fs::path& dir) = nullptr;  // writes files too large or too many to keep as fixtures
};

std::string padded(const std::string& json, size_t bytes) {
    return json + std::string(bytes - json.size(), ' ');
}
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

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

    era::testing::TempDir made("era-bad-scene");
    const std::string dir = c.make ? made.path().string() : fixture("bad");
    if (c.make) c.make(made.path());
    const std::string path = dir + "/" + c.scene;
    const std::string file = dir + "/" + c.file;
    std::string message;
    try {
        engine.loadSceneFile(path);
        ADD_FAILURE() << "no SceneError for " << c.scene;
    } catch (const SceneError& e) {
        message = e.what();
        EXPECT_EQ(e.file(), file);
        EXPECT_EQ(e.where(), c.where);
    }
    const std::string where = *c.where ? std::string(c.where) + ": " : "";
    const std::string folder = fs::path(path).parent_path().string();
    if (c.exact) {
        EXPECT_EQ(message, file + ": " + where + replaced(c.what, "{dir}", folder));
    } else {
        EXPECT_THAT(message, ::testing::StartsWith(file + ": " + where + c.what));
    }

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
        // Among fields that are read, before and after it; and inside a record, whose own fields alone count.
        BadFile{"UnknownFieldAmongKnownOnes", "unknown_field_among_known.scene.json",
                "unknown_field_among_known.scene.json", "/objects/0/components/0/ordre", "unknown field \"ordre\"",
                true},
        BadFile{"UnknownFieldInARecord", "unknown_record_field.scene.json", "unknown_record_field.scene.json",
                "/objects/0/components/0/stats/hist", "unknown field \"hist\"", true},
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
                "/include/0", "cannot open the included file"},
        // The parser keeps one of two equal keys; which one a reader got was luck.
        BadFile{"DuplicateKey", "duplicate_key.scene.json", "duplicate_key.scene.json", "/objects/0/name",
                "the key \"name\" appears twice in one object", true},
        // A path reaches only the first of two siblings with one name.
        BadFile{"DuplicateSiblingName", "duplicate_child.scene.json", "duplicate_child.scene.json",
                "/objects/0/children/0/children/2",
                "\"Canvas/Panel\" already has a child named \"Button\" (object paths must be unique)", true},
        // Scene roots are looked up before template roots: the template would be unreachable.
        BadFile{"RootNamedLikeATemplate", "duplicate_root.scene.json", "duplicate_root.scene.json", "/objects/0",
                "another root object is already named \"Enemy\" (object paths must be unique)", true},
        // Includes are never opened outside the content root, so nothing of the file is read or shown.
        BadFile{"AbsoluteInclude", "include_absolute.scene.json", "include_absolute.scene.json", "/include/0",
                "refused the included file /etc/passwd: an include is a path relative to the file naming it, "
                "inside the content root {dir} (set another with --content-root)", true},
        BadFile{"IncludeEscapingTheContentRoot", "include_escape.scene.json", "include_escape.scene.json",
                "/include/0",
                "refused the included file cycle/../../enemy.templates.json: it lies outside the content "
                "root {dir} (set another with --content-root)", true},
        BadFile{"IncludeThroughALinkOutOfTheContentRoot", "content/linked.scene.json", "content/linked.scene.json",
                "/include/0",
                "refused the included file secret.json: a symbolic link leads outside the content root {dir} "
                "(set another with --content-root)", true,
                [](const fs::path& d) {
                    fs::create_directory(d / "content");
                    era::testing::writeBytes(d / "passwd", "root:x:0:0:root:/root:/bin/sh\n");
                    fs::create_symlink("../passwd", d / "content/secret.json");
                    era::testing::writeBytes(d / "content/linked.scene.json",
                                             R"({"scene": "Bad", "include": ["secret.json"]})");
                }},
        // A link part-way down the path counts as much as one at its end.
        BadFile{"IncludeThroughALinkedFolderOutOfTheContentRoot", "content/linked.scene.json",
                "content/linked.scene.json", "/include/0",
                "refused the included file shared/secret.json: a symbolic link leads outside the content root "
                "{dir} (set another with --content-root)", true,
                [](const fs::path& d) {
                    fs::create_directories(d / "content");
                    fs::create_directories(d / "elsewhere");
                    era::testing::writeBytes(d / "elsewhere/secret.json", "{}");
                    fs::create_directory_symlink("../elsewhere", d / "content/shared");
                    era::testing::writeBytes(d / "content/linked.scene.json",
                                             R"({"scene": "Bad", "include": ["shared/secret.json"]})");
                }},
        // A link to nothing leads nowhere yet: the file is missing, as any missing file is.
        BadFile{"IncludeOfALinkToNothing", "content/dangling.scene.json", "content/dangling.scene.json",
                "/include/0", "cannot open the included file {dir}/gone.json", true,
                [](const fs::path& d) {
                    fs::create_directory(d / "content");
                    fs::create_symlink("../nowhere.json", d / "content/gone.json");
                    era::testing::writeBytes(d / "content/dangling.scene.json",
                                             R"({"scene": "Bad", "include": ["gone.json"]})");
                }},
        // A pipe would block the game for good.
        BadFile{"IncludeOfAPipe", "pipe.scene.json", "pipe.scene.json", "/include/0",
                "cannot open the included file {dir}/pipe: is not a regular file", true,
                [](const fs::path& d) {
                    ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
                    era::testing::writeBytes(d / "pipe.scene.json", R"({"scene": "Bad", "include": ["pipe"]})");
                }},
        BadFile{"LongString", "long_string.scene.json", "long_string.scene.json", "/objects/0/tag",
                "a string longer than 4096 bytes", true},
        BadFile{"LongKey", "long_key.scene.json", "long_key.scene.json", "/objects/0",
                "a key longer than 4096 bytes", true,
                [](const fs::path& d) {
                    era::testing::writeBytes(d / "long_key.scene.json", R"({"scene": "Bad", "objects": [{")" +
                                                                            std::string(4097, 'k') + R"(": 1}]})");
                }},
        BadFile{"TooManyObjects", "many.scene.json", "many.scene.json", "/objects/50000",
                "more than 50000 objects in one scene", true,
                [](const fs::path& d) {
                    std::string text = R"({"scene": "Bad", "objects": [{"name": "o"})";
                    for (int i = 1; i <= 50000; ++i) text += R"(, {"name": "o)" + std::to_string(i) + "\"}";
                    era::testing::writeBytes(d / "many.scene.json", text + "]}");
                }},
        BadFile{"FileTooLarge", "big.scene.json", "big.scene.json", "", "larger than 8388608 bytes", true,
                [](const fs::path& d) {
                    era::testing::writeBytes(d / "big.scene.json", padded(R"({"scene": "Bad"})", (8 << 20) + 1));
                }},
        BadFile{"IncludedFileTooLarge", "inc.scene.json", "inc.scene.json", "/include/0",
                "cannot open the included file {dir}/big.json: larger than 8388608 bytes", true,
                [](const fs::path& d) {
                    era::testing::writeBytes(d / "big.json", padded("{}", (8 << 20) + 1));
                    era::testing::writeBytes(d / "inc.scene.json", R"({"scene": "Bad", "include": ["big.json"]})");
                }},
        BadFile{"SceneAndIncludesTooLarge", "inc.scene.json", "inc.scene.json", "/include/2",
                "the scene and its includes come to more than 16777216 bytes", true,
                [](const fs::path& d) {
                    for (const char* f : {"a.json", "b.json", "c.json"}) {
                        era::testing::writeBytes(d / f, padded("{}", 6 << 20));
                    }
                    era::testing::writeBytes(d / "inc.scene.json",
                                             R"({"scene": "Bad", "include": ["a.json", "b.json", "c.json"]})");
                }},
        BadFile{"TooManyIncludes", "inc.scene.json", "inc.scene.json", "/include/64",
                "more than 64 included files in one scene", true,
                [](const fs::path& d) {
                    std::string list;
                    for (int i = 0; i <= 64; ++i) {
                        const std::string f = "t" + std::to_string(i) + ".json";
                        era::testing::writeBytes(d / f, "{}");
                        list += (i ? ", \"" : "\"") + f + "\"";
                    }
                    era::testing::writeBytes(d / "inc.scene.json", R"({"scene": "Bad", "include": [)" + list + "]}");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFile, AMissingSceneFileIsASceneError) {
    ComponentRegistry registry;
    Engine engine(registry);
    EXPECT_THROW(engine.loadSceneFile(fixture("bad/no_such.scene.json")), SceneError);
}

// --content-root widens where includes may come from, as the game's own
// scene (assets/scenes/) includes ../levels/.
TEST(SceneFile, AContentRootAboveTheSceneLetsItsIncludesIn) {
    ComponentRegistry registry;
    registry.add<Probe>();
    Engine engine(registry);
    EXPECT_THROW(engine.loadSceneFile(fixture("bad/include_escape.scene.json")), SceneError);
    engine.setContentRoot(fixture(""));
    engine.loadSceneFile(fixture("bad/include_escape.scene.json"));
    EXPECT_NE(engine.find("Enemy/Gun"), nullptr);
}

TEST(SceneFile, TheContentRootIsTheOneGivenElseTheAssetsForASceneInThemElseTheScenesFolder) {
    era::testing::TempDir d("era-root");
    fs::create_directories(d / "assets/scenes");
    fs::create_directories(d / "mine");
    const std::string assets = (d / "assets").string();
    const std::string inAssets = (d / "assets/scenes/main.scene.json").string();
    const std::string outside = (d / "mine/main.scene.json").string();
    EXPECT_EQ(contentRootFor(inAssets, "", assets), assets);
    EXPECT_EQ(contentRootFor(inAssets, "/given", assets), "/given");
    EXPECT_EQ(contentRootFor(outside, "", assets), "");
    EXPECT_EQ(contentRootFor((d / "assets/../mine/main.scene.json").string(), "", assets), "");
    fs::create_directory_symlink(d / "assets", d / "mine/link");
    EXPECT_EQ(contentRootFor((d / "mine/link/scenes/main.scene.json").string(), "", assets), assets);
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
