// Which shared libraries a run loads: the window, GL and sound stacks only when a
// window is asked for (they are the window module's, opened beside the program).
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using namespace era::testing;

namespace {

// The libraries the dynamic loader initialised, by file name, from LD_DEBUG=libs
// output (one file per process: the program and anything it runs).
std::set<std::string> loadedLibraries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
        std::istringstream lines(readBytes(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("calling init: ");
            if (at == std::string::npos) continue;
            names.insert(std::filesystem::path(line.substr(at + 14)).filename().string());
        }
        std::filesystem::remove(entry.path());
    }
    return names;
}

const char* const kWindowStack[] = {"libSDL2", "libGL", "libEGL", "libopenal", "libX11", "libwayland",
                                    "libdbus", "libasound", "libpulse", "libxkbcommon", "libdecor"};

std::string windowStackIn(const std::set<std::string>& loaded) {
    std::string found;
    for (const auto& name : loaded) {
        for (const char* prefix : kWindowStack) {
            if (name.rfind(prefix, 0) == 0) found += name + " ";
        }
    }
    return found;
}

std::string loaderEnv(const TempDir& dir) {
    return "LD_DEBUG=libs LD_DEBUG_OUTPUT='" + (dir / "ld").string() + "'";
}

TEST(LoadedLibraries, RunsWithoutAWindowLoadNoWindowOrSoundLibrary) {
    TempDir dir("libs");
    const std::string data = (dir / "data").string();
    const std::string scene = std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string env;
    };
    const Case cases[] = {
        {"--help", {"--help"}, ""},
        {"headless level", {"--headless", "--autoplay", "right", "--levels", "1", "--data-dir", data}, ""},
        // A window asked for where there is no display: told so, and played headless.
        {"no display", {"--autoplay", "right", "--frames", "30", "--data-dir", data}, "-u DISPLAY -u WAYLAND_DISPLAY"},
        {"check", {"check", scene}, ""},
    };
    for (const Case& c : cases) {
        auto run = runProgram(c.args, dir, c.env + " " + loaderEnv(dir));
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        const auto loaded = loadedLibraries(dir);
        EXPECT_GT(loaded.size(), 0u) << c.name << ": LD_DEBUG wrote nothing";
        EXPECT_EQ(windowStackIn(loaded), "") << c.name;
    }
}

// The other side: a run that wants a window opens the module, and the module
// finds what it needs in the program. The display named need not exist (a
// window that cannot open falls back to headless); the module loads before.
TEST(LoadedLibraries, AWindowRunLoadsTheWindowModule) {
    TempDir dir("libs");
    auto run = runProgram({"--autoplay", "right", "--frames", "3", "--data-dir", (dir / "data").string()}, dir,
                          "-u WAYLAND_DISPLAY DISPLAY=:7391 ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 " +
                              loaderEnv(dir));
    const auto loaded = loadedLibraries(dir);
    EXPECT_EQ(run.err.find("era-runway-desktop"), std::string::npos) << run.err;
    EXPECT_EQ(loaded.count("era-runway-desktop.so"), 1u) << run.err;
    EXPECT_NE(windowStackIn(loaded).find("libSDL2"), std::string::npos) << run.err;
}

}  // namespace
