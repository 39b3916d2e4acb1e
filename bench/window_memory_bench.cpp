// window_memory_bench.cpp - the window build's peak resident memory beside the
// floor under it, in one run: each iteration plays one level of the game in a
// window (`--autoplay right --levels 1`) and runs era-window-floor (an SDL2
// window and a GL ES 3.0 context with the game's attributes, one trivial
// program, one draw), taking each process's maximum resident set from wait4 as
// GNU time does. Needs a display (scripts/bench.sh starts Xvfb); on llvmpipe
// the floor is what the driver alone needs for a window of this size.
//
// Counters (MiB, means over the iterations):
//   floor_mib       era-window-floor's peak
//   game_mib        the game's peak
//   over_floor_mib  game_mib - floor_mib: what the game adds to the floor
//   vs_floor        game_mib / floor_mib
// With ERA_BENCH_BASELINE naming another build of the program, each iteration
// plays its level too, between the others:
//   base_mib, base_over_floor_mib   its figures as above
//   vs_base         base_mib / game_mib (bigger is better)
// The iteration time is the game's level, in seconds.
#include "bench/quiet_run.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Run = bench::QuietRun;

// Runs `args` to its end with its output thrown away: its peak resident memory.
Run measuredRun(std::vector<std::string> args) { return bench::runQuietly(std::move(args)); }

void BM_WindowPeak(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const char* other = std::getenv("ERA_BENCH_PROGRAM");
    const std::string program = other && *other ? other : ERA_GAME_PROGRAM;
    const char* baseEnv = std::getenv("ERA_BENCH_BASELINE");
    const std::string base = baseEnv ? baseEnv : "";
    const auto data = std::filesystem::temp_directory_path() / ("era-window-memory-bench-" + std::to_string(getpid()));
    // A fresh data folder a run: the level played is the first one each time.
    auto level = [&data](const std::string& game) {
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        return measuredRun({game, "--autoplay", "right", "--levels", "1", "--data-dir", data.string()});
    };
    double floorMib = 0, gameMib = 0, baseMib = 0;
    for (auto _ : state) {
        const Run floor = measuredRun({ERA_FLOOR_PROGRAM});
        const Run game = level(program);
        Run none;
        none.started = none.ok = true;  // no baseline asked for: nothing failed
        const Run baseline = base.empty() ? none : level(base);
        if (!floor.ok || !game.ok || !baseline.ok) {
            state.SkipWithError(!floor.ok ? "era-window-floor failed" : !game.ok ? "the game's window run failed"
                                                                                  : "the baseline's window run failed");
            break;
        }
        floorMib += floor.peakMib;
        gameMib += game.peakMib;
        baseMib += baseline.peakMib;
        state.SetIterationTime(game.seconds);
    }
    std::filesystem::remove_all(data);
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["floor_mib"] = floorMib / n;
    state.counters["game_mib"] = gameMib / n;
    state.counters["over_floor_mib"] = (gameMib - floorMib) / n;
    state.counters["vs_floor"] = gameMib / floorMib;
    if (!base.empty()) {
        state.counters["base_mib"] = baseMib / n;
        state.counters["base_over_floor_mib"] = (baseMib - floorMib) / n;
        state.counters["vs_base"] = baseMib / gameMib;
    }
}

}  // namespace

// Each iteration plays a level in real time (about 40 s a build).
BENCHMARK(BM_WindowPeak)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

BENCHMARK_MAIN();
