// tools.h - the designers' subcommands: `era-runway check|balance|funnel ...`.
#pragma once

namespace app {

// If argv[1] names a subcommand, runs it, sets `handled` and returns its exit status.
int runSubcommand(int argc, char** argv, bool& handled);

}  // namespace app
