// game_app.h - the game as a program: services, the scene, and the window or headless loop.
#pragma once

#include "app/autoplay.h"
#include "app/options.h"

#include <string>
#include <vector>

namespace app {

// The run played, but what it stored could not all reach the data folder.
constexpr int kExitProgressNotSaved = 3;

struct RunReport {
    int exitCode = 0;
    uint64_t frames = 0;
    double gameSeconds = 0.0;        // unscaled
    std::vector<LevelResult> levels;
};

// Runs the game as the command line says. Bad arguments or a bad scene file:
// one message on standard error and exit code 2, nothing written to the data folder.
RunReport runGame(const Options& options);

// Where the game's assets are: $ERA_ASSETS, or assets/ beside the executable,
// or the source tree's assets/ (for running from a build folder).
std::string assetsDirectory();
// The per-user data folder ($XDG_DATA_HOME/era-runway, else ~/.local/share/era-runway).
std::string defaultDataDirectory();

}  // namespace app
