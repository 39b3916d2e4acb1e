// options.h - the command line (docs/command-line.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::string scene;        // empty: the game's main scene
    std::string dataDir;      // empty: the per-user data folder
    std::optional<uint64_t> seed;
    std::string autoplay;     // none | right | wrong | random | a pattern such as "rwr"
    bool autoplaySet = false;
    int levels = 1;
    bool levelsSet = false;
    std::string next = "reload";  // reload | advance
    double maxSeconds = -1.0;     // <0: the mode's default
    int64_t frames = -1;
    std::string trace;
    std::string screenshot;
    int width = 540;
    int height = 960;
    bool help = false;
    std::string record;       // write the run to this file (docs/record-format.md)
    std::string replay;       // play this recording back
    bool watch = false;       // (window) reload the scene when its files change
};

// Parses argv; on a bad argument returns false with a message for people.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usageText();

}  // namespace app
