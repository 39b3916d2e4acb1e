// The content check: one hand-made fault per file, each found at its place, and
// nothing found in the clean file or in what the game ships.
#include "app/runtime.h"
#include "app/tools/check.h"
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using era::testing::fixture;

// Most tests here call the checker directly with a Runtime's component registry and compare its
// findings, each a JSON pointer plus a message. The last one starts the real program instead, to
// see its exit status and printed lines. A Case ties one fixture under check/ to the single
// finding it must give.
struct Case {
    const char* file;
    const char* pointer;   // where the one finding must be
    const char* contains;  // a telling part of its message
};

// The pointer has to match exactly, the message only in part, so wording may change around the
// quoted fragment. Indexes in pointers count from 0: /objects/2 is the third object.
const Case kCases[] = {
    {"unknown-field.scene.json", "/templates/0/components/0/levelNmae", "unknown field"},
    {"unknown-type.scene.json", "/objects/2/components/0/type", "unknown component type \"Canvass\""},
    {"unknown-key.scene.json", "/objects/1/postion", "unknown key"},
    {"missing-reference.scene.json", "/templates/0/components/0/finishLine", "no object at \"Level A/Finsh\""},
    {"no-right-answer.scene.json", "/templates/0/components/0/falseYears", "can't be won"},
    {"level-year-not-worn.scene.json", "/templates/1/components/0/levelClothe/_year", "can't be won"},
    {"unused-year.scene.json", "/objects/1/components/0/characterInfoList/3/_year", "year 2010 is used by no level"},
    {"duplicate-name.scene.json", "/templates/0/children/2/name", "duplicate name \"Finish\""},
    {"checkpoint-beyond-finish.scene.json", "/templates/0/components/0/checkPoints/0", "beyond the finish"},
    {"empty-level-list.scene.json", "/objects/0/components/0/levels", "level list is empty"},
    {"include-outside-root.scene.json", "/include/0", "outside the content root"},
    {"bad-shape.scene.json", "/objects/0/components/0/shapes/0/lathe", "a lathe needs at least 2 points"},
    {"unknown-shape.scene.json", "/objects/0/components/0/shape", "unknown shape \"lamp post\""},
};

TEST(ContentCheck, EachFaultyFileHasExactlyItsFinding) {
    // Only the component registry is needed from the runtime, and one serves all the files.
    app::Runtime runtime;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        app::CheckResult r = app::checkSceneFile(fixture(std::string("check/") + c.file), runtime.registry());
        ASSERT_TRUE(r.readable) << r.readError;
        // Exactly one, so a fault that sets off follow-on findings fails too. The assertion also
        // guards the findings[0] below; when it fails it leaves the whole test, and later cases
        // are not tried.
        ASSERT_EQ(r.findings.size(), 1u) << (r.findings.empty() ? "" : r.findings[0].text());
        EXPECT_EQ(r.findings[0].pointer, c.pointer) << r.findings[0].text();
        EXPECT_NE(r.findings[0].message.find(c.contains), std::string::npos) << r.findings[0].text();
    }
}

// A level file checked alone may draw with shapes: the scene that includes it defines them.
TEST(ContentCheck, ALevelFileAloneMayUseTheShapesOfTheSceneIncludingIt) {
    app::Runtime runtime;
    app::CheckResult r = app::checkSceneFile(fixture("check/level-with-scene-shapes.json"), runtime.registry());
    ASSERT_TRUE(r.readable) << r.readError;
    // Every finding is reported as its own failure, so one run shows all of them.
    for (const auto& finding : r.findings) ADD_FAILURE() << finding.text();
}

TEST(ContentCheck, ListsEveryProblemNotJustTheFirst) {
    app::Runtime runtime;
    app::CheckResult r = app::checkSceneFile(fixture("check/two-problems.scene.json"), runtime.registry());
    // The indexes below need both findings to exist, and their order is part of the test: the
    // first template's comes before the second's.
    ASSERT_EQ(r.findings.size(), 2u);
    EXPECT_EQ(r.findings[0].pointer, "/templates/0/components/0/levelNmae");
    EXPECT_EQ(r.findings[1].pointer, "/templates/1/components/0/finishLine");
}

TEST(ContentCheck, TheShippedContentIsClean) {
    app::Runtime runtime;
    std::vector<std::string> files = {app::mainScenePath(), fixture("check/clean.scene.json")};
    // Every entry of the folder is taken, so a newly added level is covered without editing this
    // test.
    for (const auto& e : std::filesystem::directory_iterator(app::assetsDirectory() + "/levels")) {
        files.push_back(e.path().string());  // a level file checks on its own too
    }
    for (const auto& f : files) {
        app::CheckResult r = app::checkSceneFile(f, runtime.registry());
        EXPECT_TRUE(r.readable) << r.readError;
        for (const auto& finding : r.findings) ADD_FAILURE() << finding.text();
    }
}

TEST(ContentCheck, ExitStatusSaysCleanFoundOrUnreadable) {
    era::testing::TempDir dir("check");
    // Status 1 means the file was read and has findings; 2 means it couldn't be read at all,
    // whether it is missing or not JSON.
    struct Exit {
        std::string file;
        int status;
    } exits[] = {
        {fixture("check/clean.scene.json"), 0},
        {fixture("check/two-problems.scene.json"), 1},
        {fixture("check/not-json.scene.json"), 2},
        {(dir / "missing.json").string(), 2},
    };
    for (const auto& e : exits) {
        auto run = era::testing::runProgram({"check", e.file}, dir);
        EXPECT_EQ(run.status, e.status) << e.file << "\n" << run.out << run.err;
    }
    auto two = era::testing::runProgram({"check", fixture("check/two-problems.scene.json")}, dir);
    // A printed finding reads file, pointer, message, separated by colons. Looking for the second
    // problem shows that the output goes past the first.
    EXPECT_NE(two.out.find("two-problems.scene.json: /templates/1/components/0/finishLine: no object at"),
              std::string::npos)
        << two.out;
}

}  // namespace
