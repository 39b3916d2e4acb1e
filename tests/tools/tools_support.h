// tools_support.h - running era-runway itself, as a designer's script would.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace era::testing {

struct ProgramRun {
    int status = -1;  // exit status, or -1 if it did not exit
    std::string out, err;
};

// Runs the built program with `args` (each quoted for the shell), in `dir`'s files;
// `env` (NAME=value words, unquoted) goes before it.
inline ProgramRun runProgram(const std::vector<std::string>& args, const TempDir& dir, const std::string& env = "") {
    std::string cmd = (env.empty() ? "" : "env " + env + " ") + "'" + std::string(ERA_GAME_PROGRAM) + "'";
    for (const auto& a : args) {
        std::string q;
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " '" + q + "'";
    }
    auto out = dir / "program.out";
    auto err = dir / "program.err";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    int raw = std::system(cmd.c_str());
    ProgramRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readBytes(out);
    r.err = readBytes(err);
    return r;
}

inline std::string fixture(const std::string& name) { return std::string(ERA_FIXTURE_DIR) + "/" + name; }

}  // namespace era::testing
