#include "app/tools/tools.h"

#include "app/tools/balance.h"
#include "app/tools/check.h"
#include "app/tools/funnel.h"

#include <string>

namespace app {

int runSubcommand(int argc, char** argv, bool& handled) {
    handled = false;
    if (argc < 2) return 0;
    const std::string name = argv[1];
    int (*command)(int, char**) = nullptr;
    if (name == "check") command = runCheckCommand;
    if (name == "balance") command = runBalanceCommand;
    if (name == "funnel") command = runFunnelCommand;
    if (!command) return 0;
    handled = true;
    return command(argc - 1, argv + 1);
}

}  // namespace app
