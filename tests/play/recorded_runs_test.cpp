// Recorded runs of the game, played again through the program and compared line by line.
// The recordings hold the game's behaviour still while the engine and content change
// around it; tests/fixtures/golden/README.md says how they were made.
#include "app/game_app.h"
#include "app/options.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(ERA_FIXTURE_DIR) / "golden";

// A file that cannot be opened gives no lines rather than an error, so a run that wrote no trace
// shows up in the compare as one that ended early.
std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of the line's "ev" field; empty when there is none.
std::string eventKind(const std::string& line) {
    // The match is exact, including the one space after the colon; a line spaced differently
    // counts as having no kind.
    static const std::string key = "\"ev\": \"";
    size_t at = line.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return line.substr(at, line.find('"', at) - at);
}

std::vector<fs::path> recordings() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kGolden / "traces")) {
        if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting plays the recordings, and reports their
    // failures, in the same order each time.
    std::sort(files.begin(), files.end());
    return files;
}

// Kinds that appear in the recordings; events of kinds added later are left out of the compare.
const std::set<std::string>& recordedKinds() {
    // Built once, on the first call, from all recordings together: a kind seen in just one of them
    // is compared in every run.
    static const std::set<std::string> kinds = [] {
        std::set<std::string> k;
        for (const fs::path& f : recordings()) {
            for (const std::string& line : readLines(f)) k.insert(eventKind(line));
        }
        return k;
    }();
    return kinds;
}

app::Options optionsFor(const fs::path& recording, const fs::path& trace, const fs::path& data) {
    // File names are POLICY-NEXT-SEED.jsonl.
    const std::string stem = recording.stem().string();
    // Split at the first and the last dash, so only NEXT may contain dashes itself. For
    // right-advance-7, a is 5 and b is 13, which gives "right", "advance" and "7".
    const size_t a = stem.find('-'), b = stem.rfind('-');
    std::vector<std::string> args = {"era-runway", "--headless",
                                     "--autoplay", stem.substr(0, a),
                                     "--next", stem.substr(a + 1, b - a - 1),
                                     "--seed", stem.substr(b + 1),
                                     "--levels", "3",
                                     "--scene", (kGolden / "scenes" / "main.scene.json").string(),
                                     "--content-root", kGolden.string(),
                                     "--data-dir", data.string(),
                                     "--trace", trace.string()};
    // These pointers lead into the strings of args, which must not change or go away until
    // parseOptions has returned.
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    app::Options o;
    std::string error;
    EXPECT_TRUE(app::parseOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
    return o;
}

TEST(RecordedRuns, everyRecordedRunPlaysTheSameAgain) {
    const std::vector<fs::path> files = recordings();
    // Without this check an empty folder would skip the loop and the test would pass with nothing
    // compared.
    ASSERT_FALSE(files.empty()) << "no recordings in " << kGolden;
    for (const fs::path& recording : files) {
        SCOPED_TRACE(recording.filename().string());
        era::testing::TempDir scratch("era-golden");
        const fs::path trace = scratch / "trace.jsonl";
        ::testing::internal::CaptureStdout();
        app::RunReport report = app::runGame(optionsFor(recording, trace, scratch / "data"));
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(report.exitCode, 0);

        const std::vector<std::string> expected = readLines(recording);
        std::vector<std::string> actual;
        // Only the new trace needs filtering, since the set of kinds was gathered from the
        // recordings themselves.
        for (const std::string& line : readLines(trace)) {
            if (recordedKinds().count(eventKind(line))) actual.push_back(line);
        }
        size_t n = 0;
        while (n < expected.size() && n < actual.size() && expected[n] == actual[n]) ++n;
        if (n == expected.size() && n == actual.size()) continue;
        // Unlike the assert on the exit code, this does not leave the test, so the remaining
        // recordings are still played.
        ADD_FAILURE() << recording.filename().string() << " differs first at line " << n + 1
                      << "\n  expected: " << (n < expected.size() ? expected[n] : "(end of run)")
                      << "\n  actual:   " << (n < actual.size() ? actual[n] : "(end of run)");
    }
}

}  // namespace
