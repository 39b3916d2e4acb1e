// options.h - the command line (docs/command-line.md).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::string scene;        // empty: the game's main scene
    std::string contentRoot;  // empty: the assets folder if the scene is in it, else the scene's folder
    std::string dataDir;      // empty: the per-user data folder
    std::optional<uint64_t> seed;
    std::string autoplay;     // none | right | wrong | random | a pattern such as "rwr"
    bool autoplaySet = false;
    int levels = 1;
    bool levelsSet = false;
    std::string next = "reload";  // reload | advance
    double maxSeconds = -1.0;     // <0: the mode's default
    int64_t frames = -1;
    // Headless: frames that last longer than 1/30 s (frame number -> real seconds),
    // to reproduce a stall. The engine still caps each frame at Time::kMaxRealDelta.
    std::map<uint64_t, double> longFrames;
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
