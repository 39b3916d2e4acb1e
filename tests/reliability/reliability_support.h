// reliability_support.h - scratch data folders, the program run as a user runs it,
// and its trace read back.
#pragma once

#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace reliability {

namespace fs = std::filesystem;

// A fresh folder for one test (tests/support/temp_dir.h).
class TempDir : public era::testing::TempDir {
public:
    TempDir() : era::testing::TempDir("era-reliability") {}
};

using era::testing::readBytes;
using era::testing::writeBytes;

// Bytes that are neither a database nor JSON lines, the same every run.
inline std::string garbage(size_t size, uint32_t seed) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>(seed >> 24);
    }
    return bytes;
}

// The lines of a trace file of event `ev` ("" for all), parsed.
inline std::vector<nlohmann::json> traced(const fs::path& file, const std::string& ev = "") {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);  // a bad line fails the test
        if (ev.empty() || j.at("ev") == ev) out.push_back(j);
    }
    return out;
}

// `era-runway ARGS` read as the program reads its command line.
inline bool parseCommandLine(std::vector<std::string> args, app::Options& options,
                             std::string& error) {
    std::vector<char*> argv;
    std::string program = "era-runway";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    return app::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// The program, from its command line to its exit status.
inline app::RunReport runProgram(std::vector<std::string> args) {
    app::Options options;
    std::string error;
    EXPECT_TRUE(parseCommandLine(std::move(args), options, error)) << error;
    era::log().setQuiet(true);
    era::log().reset();
    ::testing::internal::CaptureStdout();  // the run's summary
    app::RunReport report = app::runGame(options);
    ::testing::internal::GetCapturedStdout();
    return report;
}

}  // namespace reliability
