// The program as a user runs it: arguments, bad scene files, a scene whose step fails.
#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/log.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;


// Builds an argv as main would get it, program name first. The pointers go into `args`, taken by
// value so that the text is writable and lives until parseOptions returns. A refusal is reported
// through `error`, which is set to "" on success, so one string can serve several calls; a caller
// that leaves it out gets the options back with no word of a refusal.
app::Options parse(std::vector<std::string> args, std::string* error = nullptr) {
    std::vector<char*> argv;
    static std::string program = "era-runway";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    app::Options o;
    std::string e;
    bool ok = app::parseOptions(static_cast<int>(argv.size()), argv.data(), o, e);
    if (error) *error = ok ? "" : e;
    return o;
}

// Each case pairs arguments with a piece of text the reason must hold, mostly the option's own
// name. The values cover a number out of range, trailing letters ("12abc"), a missing value, a
// number too large for a double ("1e999") and an unknown option.
TEST(CommandLine, badArgumentsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    for (const Case& c : std::vector<Case>{{{"--levels", "0"}, "--levels"},
                                           {{"--autoplay", "rxw"}, "--autoplay"},
                                           {{"--next", "sideways"}, "--next"},
                                           {{"--seed"}, "needs a value"},
                                           {{"--frames", "12abc"}, "--frames"},
                                           // A limit that never comes would make a headless run endless.
                                           {{"--max-seconds", "inf"}, "--max-seconds"},
                                           {{"--max-seconds", "nan"}, "--max-seconds"},
                                           {{"--max-seconds", "-5"}, "--max-seconds"},
                                           {{"--max-seconds", "1e999"}, "--max-seconds"},
                                           {{"--long-frame", "120"}, "FRAME:SECONDS"},
                                           {{"--long-frame", "x:0.3"}, "--long-frame"},
                                           {{"--long-frame", "120:0"}, "--long-frame"},
                                           {{"--long-frame", "-1:0.3"}, "--long-frame"},
                                           {{"--fly"}, "unknown argument"}}) {
        std::string error;
        parse(c.args, &error);
        // An accepted argument leaves the error empty, and nothing is found in it, so this fails
        // for that too.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

// The pair is a fixture file and the place its message must name.
class BadScene : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadScene, isNamedWithThePlaceAndExitsTwoWritingNothing) {
    era::testing::TempDir scratch("era-cli");
    // The folder isn't created here, so finding it after the run would mean the run made it.
    const fs::path data = scratch / "data";
    std::string file = std::string(ERA_FIXTURE_DIR) + "/cli/" + GetParam().first;
    app::Options o = parse({"--headless", "--scene", file, "--data-dir", data.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().second), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(data)) << "nothing may be written to the data folder";
}

// A syntax error is placed by line and column; a wrong value in well-formed JSON by a pointer such
// as /objects/0/components/0/type, which counts from 0. The last argument names each test after
// its file, so "malformed.json" gives "malformed"; GoogleTest takes letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScene,
    ::testing::Values(std::make_pair("malformed.json", "line 5, column 3"),
                      std::make_pair("unknown_component.json", "/objects/0/components/0/type"),
                      std::make_pair("wrong_kind.json", "/objects/0/components/0/speed: expected a number, got a string"),
                      std::make_pair("dangling.json", "/objects/0/components/0/female: no object at \"Runner/Nobody\"")),
    [](const auto& info) { return fs::path(info.param.first).stem().string(); });

// A clothing slot outside the three is not a bad file: the panel does nothing
// with it. The scene loads, and the trace and standard error say where.
TEST(CommandLine, aPanelOfNoSlotLoadsWithAWarningInTheTrace) {
    era::testing::TempDir scratch("era-cli");
    const fs::path trace = scratch / "trace.jsonl";
    const std::string file = std::string(ERA_FIXTURE_DIR) + "/game/slotless_panels.json";
    era::log().reset();
    app::Options o = parse({"--headless", "--autoplay", "none", "--frames", "10", "--scene", file,
                            "--data-dir", (scratch / "data").string(), "--trace", trace.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0) << err;
    std::vector<std::string> warnings;
    std::istringstream lines(era::testing::readBytes(trace));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json e = nlohmann::json::parse(line);
        if (e["ev"] == "warning") warnings.push_back(e["message"]);
    }
    ASSERT_EQ(warnings.size(), 4u) << err;
    // rfind with a start of 0 finds the text at the very beginning or not at all, so the warning
    // has to open with the file and the place in it.
    EXPECT_EQ(warnings[0].rfind(file + ": /objects/4/children/0/components/0/clotheType: 3 is none of", 0), 0u)
        << warnings[0];
    EXPECT_NE(err.find(warnings[0]), std::string::npos) << err;
}

TEST(CommandLine, aStepThatFailsEveryFrameIsLoggedOnceAndTheRunEndsNormally) {
    era::testing::TempDir scratch("era-cli");
    const fs::path data = scratch / "data";
    // The log is shared by the whole process and errorCount is read as a total after the run, so
    // errors left by earlier tests are dropped first.
    era::log().reset();
    app::Options o = parse({"--headless", "--autoplay", "none", "--frames", "90", "--scene",
                            std::string(ERA_FIXTURE_DIR) + "/cli/throwing.json", "--data-dir",
                            data.string()});
    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.frames, 90u);
    EXPECT_GE(era::log().errorCount(), 89u);  // every frame's step failed...
    // ...but it is printed once when it happens and once more, counted, at the end.
    std::vector<std::string> lines;
    // Splits the captured text at its newlines and keeps the lines that name the failing step, in
    // order, so lines[0] is the first print and lines[1] the counted one.
    for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = err.substr(at, nl - at);
        if (line.find("UIController.update") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u) << err;
    EXPECT_NE(lines[1].find("repeated"), std::string::npos) << lines[1];
}

// A plain frame lasts 1/30 s, and a long one replaces it instead of adding to it. Ten frames with
// "2:0.2" take 9/30 + 0.2 = 0.5 s. A request for 5 s is cut to 1/3 s, giving about 0.633 s. Two
// requests for frame 2 don't add up: 0.25 s counts, not 0.45 s, giving 0.55 s.
TEST(CommandLine, longFramesLastWhatTheyAskUpToAThirdOfASecond) {
    struct Case {
        std::vector<std::string> stalls;
        double seconds;  // of 10 frames
    };
    for (const Case& c : std::vector<Case>{{{"2:0.2"}, 9.0 / 30 + 0.2},
                                           {{"2:5"}, 9.0 / 30 + 1.0 / 3},
                                           {{"2:0.2", "9:0.25"}, 8.0 / 30 + 0.45},
                                           {{"2:0.2", "2:0.25"}, 9.0 / 30 + 0.25}}) {
        era::testing::TempDir scratch("era-cli");
        std::vector<std::string> args = {"--headless", "--autoplay", "none", "--frames", "10",
                                         "--data-dir", (scratch / "data").string()};
        for (const std::string& s : c.stalls) args.insert(args.end(), {"--long-frame", s});
        std::string error;
        app::Options o = parse(args, &error);
        ASSERT_EQ(error, "");
        app::RunReport r = app::runGame(o);
        EXPECT_EQ(r.frames, 10u);
        EXPECT_NEAR(r.gameSeconds, c.seconds, 1e-9) << ::testing::PrintToString(c.stalls);
    }
}

// Without --levels, --frames or --autoplay the run still has to end by itself after one level.
// Whether it is won isn't fixed here, so either word will do.
TEST(CommandLine, headlessAlonePlaysOneLevelAndSaysHowItWent) {
    era::testing::TempDir scratch("era-cli");
    const fs::path data = scratch / "data";
    app::Options o = parse({"--headless", "--seed", "4", "--data-dir", data.string()});
    ::testing::internal::CaptureStdout();
    app::RunReport r = app::runGame(o);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.levels.size(), 1u);
    EXPECT_NE(out.find("level 1"), std::string::npos) << out;
    EXPECT_NE(out.find("grades"), std::string::npos) << out;
    EXPECT_TRUE(out.find("won") != std::string::npos || out.find("lost") != std::string::npos) << out;
}

// The program leaves its played scene for the process's exit to drop instead
// of taking it apart: everything a run stores, traces and reports is done
// before that point, so both ends write the same.
TEST(CommandLine, aSceneLeftToTheExitStoresTracesAndReportsAsOneTakenApart) {
    // What one run leaves behind, held in memory so that two runs can be compared after their
    // folders are out of scope.
    struct Written {
        app::RunReport report;
        std::string trace, analytics, recording;
        std::vector<std::pair<std::string, int64_t>> prefs;
    };
    // Plays the same two seeded levels with the given ending and collects the results. The checks
    // inside are EXPECTs because an ASSERT returns without a value, which a lambda returning
    // Written can't do.
    auto run = [](app::SceneAtEnd atEnd) {
        era::testing::TempDir scratch("era-cli");
        const fs::path data = scratch / "data", trace = scratch / "trace.jsonl", record = scratch / "run.rec";
        Written w;
        ::testing::internal::CaptureStdout();
        w.report = app::runGame(parse({"--headless", "--autoplay", "rwr", "--levels", "2", "--next", "advance",
                                       "--seed", "7", "--data-dir", data.string(), "--trace", trace.string(),
                                       "--record", record.string()}),
                                atEnd);
        ::testing::internal::GetCapturedStdout();
        // The files are read as soon as runGame returns, still inside this process, so whatever
        // isn't written by then is missing from the comparison.
        w.trace = era::testing::readBytes(trace);
        w.analytics = era::testing::readBytes(data / "analytics.jsonl");
        w.recording = era::testing::readBytes(record);
        sqlite3* db = nullptr;
        // The store is read with SQLite itself and opened read-only, so the check goes round the
        // game's own preferences class and doesn't write to the store.
        EXPECT_EQ(sqlite3_open_v2((data / era::SqlitePreferences::kFileName).c_str(), &db, SQLITE_OPEN_READONLY,
                                  nullptr), SQLITE_OK);
        sqlite3_stmt* rows = nullptr;
        // Without ORDER BY the row order is not promised, and the lists are compared element by
        // element.
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM preferences ORDER BY key", -1, &rows, nullptr),
                  SQLITE_OK);
        while (rows && sqlite3_step(rows) == SQLITE_ROW) {
            w.prefs.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                                 sqlite3_column_int64(rows, 1));
        }
        // The statement goes before the connection: sqlite3_close refuses to close one that still
        // has statements.
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return w;
    };
    const Written apart = run(app::SceneAtEnd::TakenApart);
    const Written left = run(app::SceneAtEnd::LeftToTheExit);
    // Shows first that the run did something: two runs that both failed early could leave equal,
    // empty results and pass the comparisons below.
    ASSERT_EQ(apart.report.exitCode, 0);
    ASSERT_EQ(apart.report.levels.size(), 2u);
    EXPECT_FALSE(apart.prefs.empty()) << "two levels played store their progress";
    EXPECT_NE(apart.analytics.find("complete"), std::string::npos) << apart.analytics;
    EXPECT_EQ(left.report.exitCode, apart.report.exitCode);
    EXPECT_EQ(left.report.frames, apart.report.frames);
    EXPECT_EQ(left.report.levels.size(), apart.report.levels.size());
    EXPECT_EQ(left.trace, apart.trace);
    EXPECT_EQ(left.analytics, apart.analytics);
    EXPECT_EQ(left.recording, apart.recording);
    EXPECT_EQ(left.prefs, apart.prefs);
}

// Every file under `dir` and its bytes, to show that a run wrote nothing.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // A link is kept as its target's path, not its content, and is tested for first because
        // is_regular_file follows links. Making, removing or redirecting a link therefore changes
        // the map.
        if (e.is_symlink()) {
            files[e.path().string()] = "link:" + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            files[e.path().string()] = era::testing::readBytes(e.path());
        }
    }
    return files;
}

// The store is opened while the scene loads, but a run stopped by a bad scene
// still changes nothing in the data folder, whatever is there: a sound store,
// or one that opening would mend or finish (a journal left beside it, a WAL
// store, an empty file, a database without the game's table).
TEST(CommandLine, aBadSceneLeavesAnyDataFolderAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> setUp;
    };
    // Creates the database if there is none, runs the statements and closes it, so this connection
    // is gone when the folder is first recorded. A failed ASSERT leaves this lambda alone, not the
    // test.
    auto sqlite = [](const fs::path& file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const fs::path prefs = era::SqlitePreferences::kFileName;
    // The SqlitePreferences in the first two cases are temporaries: they are destroyed at the end
    // of their statement, before the folder is recorded.
    const Case cases[] = {
        {"Sound", [&](const fs::path& d) { era::SqlitePreferences(d).setInt("level", 7); }},
        {"JournalBeside",
         [&](const fs::path& d) {
             era::SqlitePreferences(d).setInt("level", 7);
             // SQLite looks for a rollback journal under the database's name with "-journal" added
             // and may act on one it finds, so merely opening the store could change this folder.
             era::testing::writeBytes(d / "prefs.sqlite-journal", std::string(512, '\x5a'));
         }},
        {"WriteAheadLog",
         [&](const fs::path& d) {
             // The WAL mode is kept in the database file and outlasts this connection. Opening
             // such a store can create -wal and -shm files beside it, which the comparison would
             // show.
             sqlite(d / prefs, "PRAGMA journal_mode=WAL; CREATE TABLE preferences (key TEXT PRIMARY KEY "
                               "NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID; INSERT INTO preferences "
                               "VALUES ('level', 7);");
         }},
        {"EmptyFile", [&](const fs::path& d) { era::testing::writeBytes(d / prefs, ""); }},
        {"OtherTables", [&](const fs::path& d) { sqlite(d / prefs, "CREATE TABLE other (x);"); }},
    };
    // Quiet for the whole loop and switched back after it, since the log is shared with the other
    // tests of the process.
    era::log().setQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        era::testing::TempDir scratch("era-cli");
        const fs::path data = scratch / "data";
        fs::create_directories(data);
        c.setUp(data);
        const auto before = snapshot(data);
        app::Options o = parse({"--headless", "--scene", std::string(ERA_FIXTURE_DIR) + "/cli/malformed.json",
                                "--data-dir", data.string()});
        ::testing::internal::CaptureStderr();
        app::RunReport r = app::runGame(o);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(snapshot(data), before);
    }
    era::log().setQuiet(false);
}

// One --trace path the program must refuse, and the reason it has to give. `trace` may also create
// the link it returns.
struct TraceClashCase {
    const char* name;
    // The --trace path, given the scene, the file it includes and the data folder.
    std::function<fs::path(const fs::path& scene, const fs::path& part, const fs::path& data)> trace;
    const char* says;
};

class TraceClash : public ::testing::TestWithParam<TraceClashCase> {};

TEST_P(TraceClash, isRefusedWithExitTwoBeforeAnythingIsWritten) {
    era::testing::TempDir scratch("era-cli");
    const fs::path scene = scratch / "scenes" / "small.scene.json";
    const fs::path part = scratch / "scenes" / "parts.json";
    const fs::path data = scratch / "data";
    fs::create_directories(scene.parent_path());
    era::testing::writeBytes(scene, R"({"scene": "Small", "include": ["parts.json"],
        "objects": [{"name": "Box", "components": [{"type": "MeshRenderer"}]}]})");
    era::testing::writeBytes(part, R"({"templates": [{"name": "Piece", "components": [{"type": "MeshRenderer"}]}]})");
    era::log().setQuiet(true);
    // Has to come before the trace path is made: one case hard-links prefs.sqlite, which this line
    // creates.
    era::SqlitePreferences(data).setInt("level", 7);
    fs::path trace = GetParam().trace(scene, part, data);
    // Covers the whole scratch folder, so the scene files, the store and any link are compared. It
    // follows trace() because that call may add a link, which would otherwise look like something
    // the run wrote.
    auto before = snapshot(scratch.path());

    app::Options o = parse({"--headless", "--frames", "3", "--scene", scene.string(), "--data-dir",
                            data.string(), "--trace", trace.string()});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    app::RunReport r = app::runGame(o);
    ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.frames, 0u);
    EXPECT_NE(err.find("--trace " + trace.string() + " refused"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    EXPECT_EQ(snapshot(scratch.path()), before) << "nothing may be written, the store least of all";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TraceClash,
    ::testing::Values(
        TraceClashCase{"TheScene", [](auto& scene, auto&, auto&) { return scene; }, "the scene file"},
        TraceClashCase{"TheSceneSpelledOtherwise",
                       [](auto& scene, auto&, auto&) {
                           // Another spelling of the same path, through ".." and "."; comparing
                           // the two as text would not match them.
                           return scene.parent_path() / ".." / "scenes" / "." / scene.filename();
                       },
                       "the scene file"},
        TraceClashCase{"AnIncludedFile", [](auto&, auto& part, auto&) { return part; },
                       "which the scene includes"},
        TraceClashCase{"ALinkToAnIncludedFile",
                       [](auto&, auto& part, auto& data) {
                           // The link lies outside the data folder under a name of its own; it has
                           // to be followed to arrive at the included file.
                           fs::path link = data.parent_path() / "trace.jsonl";
                           fs::create_symlink(part, link);
                           return link;
                       },
                       "which the scene includes"},
        TraceClashCase{"TheStore", [](auto&, auto&, auto& data) { return data / "prefs.sqlite"; },
                       "in the data folder"},
        TraceClashCase{"ANewFileInTheDataFolder",
                       [](auto&, auto&, auto& data) { return data / "trace.jsonl"; },
                       "in the data folder"},
        TraceClashCase{"AHardLinkToTheStore",
                       [](auto&, auto&, auto& data) {
                           // A hard link has no target to follow: it is the store under a second
                           // name outside the data folder. What gives it away is the file's
                           // identity, not its path.
                           fs::path link = data.parent_path() / "trace.jsonl";
                           fs::create_hard_link(data / "prefs.sqlite", link);
                           return link;
                       },
                       "in the data folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// Exit code 1 means the run stopped short of what was asked. At 30 frames a second, 30 frames are
// 1 s, and 5 s is far less than a level takes, so both limits cut in before the levels asked for
// are done; 100 s leaves room for one. /dev/full is a Linux device whose writes fail as if the
// disk were full.
TEST(CommandLine, aRunThatDidNotDoWhatWasAskedExitsOneAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;  // "" for no message
    };
    // A level takes the bot about half a minute of game time.
    for (const Case& c : std::vector<Case>{
             {{"--levels", "1", "--max-seconds", "100"}, 0, ""},
             {{"--levels", "3", "--max-seconds", "5"}, 1,
              "stopped at the --max-seconds limit (5 s of game time) after 0 of the 3 levels"},
             {{"--levels", "2", "--frames", "30"}, 1, "stopped at the --frames limit (30 frames)"},
             // Limits without --levels are what was asked.
             {{"--frames", "30"}, 0, ""},
             {{"--frames", "30", "--trace", "/dev/full"}, 1, "the trace is incomplete: /dev/full: "},
         }) {
        era::testing::TempDir scratch("era-cli");
        std::vector<std::string> args = {"--headless", "--autoplay", "right", "--data-dir",
                                          (scratch / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        app::Options o = parse(args);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        app::RunReport r = app::runGame(o);
        ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.exitCode, c.exitCode) << err;
        // An empty `says` asks for the opposite: no message of the program's own on standard
        // error.
        if (*c.says) {
            EXPECT_NE(err.find(std::string("era-runway: ") + c.says), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("era-runway: "), std::string::npos) << err;
        }
    }
}

// A copy of the game's scene outside the assets folder has its own folder as
// content root, so its ../levels/ includes are refused, naming the way out;
// --content-root lets them in.
TEST(CommandLine, aSceneOutsideTheAssetsIncludesOnlyWithinItsContentRoot) {
    era::testing::TempDir scratch("era-cli");
    // Copies the assets whole, so the files the scene includes are there; the refusal is about
    // where they lie, not about a missing file.
    fs::copy(std::string(ERA_SOURCE_DIR) + "/assets", scratch / "copy", fs::copy_options::recursive);
    const std::string scene = (scratch / "copy/scenes/main.scene.json").string();
    std::string error;
    app::Options refused = parse({"--headless", "--scene", scene, "--data-dir", (scratch / "d1").string()});
    app::Options allowed = parse({"--headless", "--scene", scene, "--data-dir", (scratch / "d2").string(),
                                  "--content-root", (scratch / "copy").string(), "--frames", "30"},
                                 &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(allowed.contentRoot, (scratch / "copy").string());

    ::testing::internal::CaptureStderr();
    app::RunReport r = app::runGame(refused);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(err.find(scene + ": /include/0: refused the included file ../levels/"), std::string::npos) << err;
    EXPECT_NE(err.find("--content-root"), std::string::npos) << err;

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(app::runGame(allowed).exitCode, 0);
    ::testing::internal::GetCapturedStdout();
    // An empty root is refused at parsing, with the option named.
    parse({"--content-root", ""}, &error);
    EXPECT_NE(error.find("--content-root"), std::string::npos);
}

}  // namespace
