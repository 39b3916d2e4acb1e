// game_app.h - the game as a program: services, the scene, and the window or headless loop.
#pragma once

#include "app/autoplay.h"
#include "app/exit_status.h"
#include "app/options.h"
#include "app/runtime.h"

#include <string>
#include <vector>

namespace app {

struct RunReport {
    int exitCode = 0;
    uint64_t frames = 0;
    double gameSeconds = 0.0;        // unscaled
    std::vector<LevelResult> levels;
};

// What becomes of the played scene once a run has stored, traced and reported
// everything: taken apart object by object (a caller that runs again, the
// tests), or left for the process's exit to drop with the rest of its memory
// (the program: taking apart a thousand objects was a millisecond of every run).
enum class SceneAtEnd { TakenApart, LeftToTheExit };

// Runs the game as the command line says. Bad arguments or a bad scene file:
// one message on standard error and exit code 2, nothing written to the data folder.
RunReport runGame(const Options& options, SceneAtEnd atEnd = SceneAtEnd::TakenApart);

// Why `--trace trace` must be refused: it names (or links to) one of the
// scene's files (the scene first, then what it includes) or a file in the data
// folder. Empty if it may be written.
std::string traceClash(const std::string& trace, const std::vector<std::string>& sceneFiles,
                       const std::string& dataDir);

// The per-user data folder ($XDG_DATA_HOME/era-runway, else ~/.local/share/era-runway).
std::string defaultDataDirectory();

}  // namespace app
