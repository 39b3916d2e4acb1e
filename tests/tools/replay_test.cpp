// --record and --replay: a recording plays back to the very same trace, and a
// recording whose scene has changed is refused.
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using era::testing::readBytes;
using era::testing::runProgram;
using era::testing::TempDir;

// Covers 4 policies x 2 next modes x 2 seeds, 16 combinations of three runs each: plain, recording
// and replay. The plain run is the baseline, so a recorder that disturbs the game shows up apart
// from a replay that drifts.
TEST(Replay, EveryPolicyPlaysBackLineForLine) {
    TempDir dir("replay");
    for (const char* policy : {"right", "wrong", "random", "rwr"}) {
        for (const char* next : {"reload", "advance"}) {
            for (const char* seed : {"1", "42"}) {
                SCOPED_TRACE(std::string(policy) + " " + next + " " + seed);
                // All combinations share one temporary directory, so the tag keeps their files
                // apart, for example rwr-advance-42.rec.
                const std::string tag = std::string(policy) + "-" + next + "-" + seed;
                auto plain = dir / (tag + ".plain.jsonl");
                auto recorded = dir / (tag + ".recorded.jsonl");
                auto replayed = dir / (tag + ".replayed.jsonl");
                auto record = dir / (tag + ".rec");
                std::vector<std::string> common = {"--headless", "--autoplay", policy, "--next", next,
                                                   "--seed", seed, "--levels", "3"};
                // Works on a copy of the common arguments, so the flags of one run do not pile up
                // in the next.
                auto with = [&](std::vector<std::string> extra) {
                    auto args = common;
                    args.insert(args.end(), extra.begin(), extra.end());
                    return args;
                };
                // Each run gets a data folder of its own (d1, d2, d3), so nothing saved by one can
                // steer another.
                ASSERT_EQ(runProgram(with({"--data-dir", (dir / (tag + ".d1")).string(), "--trace", plain.string()}), dir).status, 0);
                auto rec = runProgram(with({"--data-dir", (dir / (tag + ".d2")).string(), "--trace", recorded.string(),
                                            "--record", record.string()}), dir);
                ASSERT_EQ(rec.status, 0) << rec.err;
                // The replay is given nothing but the recording (and where its trace goes).
                auto rep = runProgram({"--headless", "--replay", record.string(), "--data-dir",
                                       (dir / (tag + ".d3")).string(), "--trace", replayed.string()}, dir);
                ASSERT_EQ(rep.status, 0) << rep.err;
                const std::string a = readBytes(plain);
                // Without a minimum size, traces that were all empty would compare equal and prove
                // nothing.
                ASSERT_GT(a.size(), 1000u);
                EXPECT_EQ(readBytes(recorded), a) << "recording changed the run";
                EXPECT_EQ(readBytes(replayed), a) << "the replay went another way";
                // Each run overwrites program.out, but runProgram has already read it into the
                // result, so both summaries are still at hand here.
                EXPECT_EQ(rep.out, rec.out);  // the same summary of the same levels
                // The test itself never creates d3, so if it exists, the replay made it.
                EXPECT_FALSE(fs::exists(dir / (tag + ".d3"))) << "a replay must leave the data folder alone";
            }
        }
    }
}

// Works on copies of the scenes and levels, because the steps below edit them in place.
TEST(Replay, RefusesWhenTheSceneOrAnIncludedFileChanged) {
    TempDir dir("replay");
    fs::copy(std::string(ERA_SOURCE_DIR) + "/assets/scenes", dir / "scenes");
    fs::copy(std::string(ERA_SOURCE_DIR) + "/assets/levels", dir / "levels");
    const std::string scene = (dir / "scenes/main.scene.json").string();
    const std::string record = (dir / "run.rec").string();
    ASSERT_EQ(runProgram({"--headless", "--scene", scene, "--content-root", dir.path().string(), "--autoplay", "right",
                          "--seed", "3", "--data-dir", (dir / "d").string(), "--record", record},
                         dir)
                  .status,
              0);
    // The untouched replay comes first, as proof that the recording is good before anything is
    // edited. Edits are not undone: by the third step the level file differs too, and the error
    // must still name main.scene.json.
    struct Edit {
        const char* file;
        int status;
    } edits[] = {{nullptr, 0}, {"levels/1970s.json", 2}, {"scenes/main.scene.json", 2}};
    for (const Edit& e : edits) {
        if (e.file) {
            std::string text = readBytes(dir / e.file);
            era::testing::writeBytes(dir / e.file, text + "\n");  // one byte, same meaning
        }
        // No scene or content root is passed, so the replay has only the recording to tell it
        // which files to load.
        auto run = runProgram({"--headless", "--replay", record, "--trace", (dir / "t.jsonl").string()}, dir);
        EXPECT_EQ(run.status, e.status) << run.err;
        if (e.file) {
            // Status 2 is not enough by itself, since a file that is no recording also ends with
            // it; the message tells the two apart.
            EXPECT_NE(run.err.find("is not the recorded one"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(fs::path(e.file).filename().string()), std::string::npos) << run.err;
        }
    }
    auto bad = runProgram({"--headless", "--replay", scene}, dir);  // not a recording at all
    EXPECT_EQ(bad.status, 2);
}

}  // namespace

namespace {

// A run in a window has real frame times; its recording carries them, so it replays headless.
TEST(Replay, AWindowRunReplaysHeadlessToTheSameTrace) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    if (!display || !*display) GTEST_SKIP() << "no display (scripts/test.sh gives one with Xvfb)";
    TempDir dir("replay");
    // SDL and D-Bus keep allocations for the life of the process (as in the window tests).
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Copied because the setenv below may invalidate the pointer getenv returned; after that, asan
    // only tells whether the variable was set.
    const std::string saved = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    auto run = runProgram({"--autoplay", "rwr", "--levels", "1", "--seed", "5", "--data-dir", (dir / "d").string(),
                           "--record", (dir / "w.rec").string(), "--trace", (dir / "w.jsonl").string()}, dir);
    // Restored before the first assertion, which would leave the test early and let the changed
    // value reach later tests.
    if (asan) ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else ::unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(run.status, 0) << run.err;
    // A window that cannot open still ends with status 0, so only the error output shows that the
    // run was headless.
    if (run.err.find("running --headless") != std::string::npos) GTEST_SKIP() << "no window could open";
    EXPECT_NE(readBytes(dir / "w.rec").find("\"dt\""), std::string::npos) << "no frame times recorded";
    auto rep = runProgram({"--headless", "--replay", (dir / "w.rec").string(), "--trace", (dir / "r.jsonl").string()},
                          dir);
    ASSERT_EQ(rep.status, 0) << rep.err;
    EXPECT_EQ(readBytes(dir / "r.jsonl"), readBytes(dir / "w.jsonl"));
}

}  // namespace
