// platform_test_support.h - temporary data folders and a captured trace.
#pragma once

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace era::test {

namespace fs = std::filesystem;

// A fresh folder for one test (tests/support/temp_dir.h).
class TempDir : public era::testing::TempDir {
public:
    TempDir() : era::testing::TempDir("era-platform") {}
};

using era::testing::readBytes;
using era::testing::writeBytes;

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
