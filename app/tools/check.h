// check.h - `era-runway check`: a scene or level file's problems, without playing it.
#pragma once

#include <string>
#include <vector>

namespace era {
class ComponentRegistry;
}

namespace app {

struct Finding {
    std::string file;
    std::string pointer;  // JSON pointer into `file`
    std::string message;
    std::string text() const { return file + ": " + (pointer.empty() ? "" : pointer + ": ") + message; }
};

struct CheckResult {
    bool readable = true;
    std::string readError;  // why the file (or one it includes) could not be read
    std::vector<Finding> findings;
};

// Every problem found in `path` (a scene file, or a file of templates such as a level).
CheckResult checkSceneFile(const std::string& path, const era::ComponentRegistry& registry,
                           const std::string& contentRoot = {});

// The subcommand: argv[0] is "check". Exit 0 clean, 1 with findings, 2 unreadable.
int runCheckCommand(int argc, char** argv);

}  // namespace app
