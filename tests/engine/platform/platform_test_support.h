// platform_test_support.h - temporary data folders and a captured trace.
#pragma once

#include "engine/platform/log.h"
#include "engine/platform/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace era::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "era-platform-" + std::to_string(::getpid()) + "-" +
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

// Quiet log and a clean count for every test; the trace goes to a file that
// lines() parses.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        log().setQuiet(true);
        log().reset();
    }
    void TearDown() override {
        trace().close();
        log().reset();
    }

    void startTrace() { ASSERT_TRUE(trace().open((temp_ / "trace.jsonl").string())); }

    // Every trace line so far of event `ev`, parsed.
    std::vector<nlohmann::json> traced(const std::string& ev) {
        std::vector<nlohmann::json> out;
        std::ifstream in(temp_ / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line);  // a bad line fails the test
            if (j.at("ev") == ev) out.push_back(j);
        }
        return out;
    }

    TempDir temp_;
};

}  // namespace era::test
