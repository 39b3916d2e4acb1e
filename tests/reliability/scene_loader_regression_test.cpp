// Inputs that once crashed, hung or were silently accepted by the scene loader
// (tests/fixtures/fuzz/, where scripts/fuzz.sh leaves its findings too): each
// one is now a SceneError naming the place, and nothing else.
#include "engine/standard/standard.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"
#include "game/register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace reliability {
namespace {

namespace fs = std::filesystem;

const fs::path kFindings = fs::path(ERA_FIXTURE_DIR) / "fuzz";

// What the message must say, for the findings that came with an explanation.
const std::map<std::string, std::string> kExpected = {
    {"deep_children.json", "objects nested deeper than 256 levels"},      // was a stack overflow
    // Was read forever; now refused unopened, as every absolute include is.
    {"include_device.json", "/include/0: refused the included file /dev/zero: an include is a path relative"},
    {"include_folder.json", "is a folder, not a file"},
    {"int_wraps_around.json", "/objects/0/components/0/NumberNeedsToWin: number out of range"},  // was read as -1
    {"enum_out_of_range.json", "/objects/0/components/0/mesh: expected a number from 0 to 5 or a name"},
    {"float_out_of_range.json", "/objects/0/position/1: number out of range for a float"},  // was infinity
    // Beyond a double the parser threw an exception of its own that no one caught
    // (the fuzzer's crash-* files are more of the same).
    {"number_too_large.json", "line 2, column 19: not valid JSON (number out of range: 1e999)"},
};

std::vector<std::string> findings() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kFindings)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SceneLoaderFinding : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneLoaderFinding, IsASceneErrorNamingThePlace) {
    era::ComponentRegistry registry;
    era::registerEngineComponents(registry);
    game::registerGameComponents(registry);
    const std::string file = (kFindings / GetParam()).string();
    try {
        era::buildSceneFile(file, registry);
        ADD_FAILURE() << file << " was accepted";
    } catch (const era::SceneError& e) {
        EXPECT_EQ(e.file(), file);
        if (auto it = kExpected.find(GetParam()); it != kExpected.end()) {
            EXPECT_NE(std::string(e.what()).find(it->second), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Findings, SceneLoaderFinding, ::testing::ValuesIn(findings()),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(SceneLoaderFinding, EveryExplainedFindingIsStillThere) {
    std::vector<std::string> present = findings();
    for (const auto& [name, message] : kExpected) {
        EXPECT_NE(std::find(present.begin(), present.end(), name), present.end()) << name;
    }
}

}  // namespace
}  // namespace reliability
