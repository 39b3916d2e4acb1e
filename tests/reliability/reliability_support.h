// reliability_support.h - scratch data folders, the program run as a user runs it,
// and its trace read back.
#pragma once

#include "app/game_app.h"
#include "app/options.h"
#include "engine/platform/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace reliability {

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "era-reliability-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + "-" + (info ? info->name() : "x");
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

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

// The program, from its command line to its exit status.
inline app::RunReport runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "era-runway";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    app::Options options;
    std::string error;
    EXPECT_TRUE(app::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error))
        << error;
    era::log().setQuiet(true);
    era::log().reset();
    ::testing::internal::CaptureStdout();  // the run's summary
    app::RunReport report = app::runGame(options);
    ::testing::internal::GetCapturedStdout();
    return report;
}

}  // namespace reliability
