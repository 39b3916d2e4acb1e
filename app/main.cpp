// main.cpp - era-runway: the command line in, the game out.
#include "app/game_app.h"
#include "app/options.h"
#include "app/stop_signals.h"
#include "app/tools/tools.h"

#include <cstdio>

int main(int argc, char** argv) {
    bool subcommand = false;
    int status = app::runSubcommand(argc, argv, subcommand);
    if (subcommand) return status;
    app::Options options;
    std::string error;
    if (!app::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "era-runway: %s\n%s", error.c_str(), app::usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(app::usageText(), stdout);
        return 0;
    }
    app::installStopSignalHandlers();
    return app::runGame(options, app::SceneAtEnd::LeftToTheExit).exitCode;
}
