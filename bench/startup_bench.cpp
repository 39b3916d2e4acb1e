// startup_bench.cpp - era-runway as a process: `--help`, and a headless run to
// its first frame, beside /bin/true and the in-process scene load, interleaved
// in each iteration so that a busy machine weighs on all of them alike.
//
// Counters (milliseconds, means over the iterations):
//   true_ms        /bin/true: what starting any process costs here
//   help_ms        era-runway --help
//   first_frame_ms era-runway --headless --frames 1: start-up, the scene load,
//                  one frame and the exit
//   load_ms        the same scene load and first frame in this process, as a
//                  headless run does them (frames not drawn: no shape meshed)
//   startup_ms     first_frame_ms - load_ms: what start-up adds to the load
//   load_drawn_ms  the load and first frame of a runtime whose frames are drawn
//                  (every shape meshed at the load, as all runs did before)
// With ERA_BENCH_BASELINE naming another build of the program (an earlier
// commit's, say), each iteration runs it too, between the others:
//   base_help_ms, base_first_frame_ms   its figures as above
//   base_startup_ms  base_first_frame_ms - load_drawn_ms (a build from before
//                    headless runs stopped meshing shapes; else compare first frames)
//   vs_base        base_startup_ms / startup_ms (bigger is better)
// The iteration time is first_frame_ms.
#include "app/runtime.h"
#include "bench/quiet_run.h"
#include "engine/core/log.h"
#include "engine/serialize/scene_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds a run of `args` takes, -1 if it could not be started.
double timedRun(std::vector<std::string> args) {
    const bench::QuietRun run = bench::runQuietly(std::move(args));
    return run.started ? run.seconds : -1.0;
}

void BM_StartUp(benchmark::State& state) {
    era::log().setQuiet(true);
    // ERA_BENCH_PROGRAM: another build of the program, to compare against.
    const char* other = std::getenv("ERA_BENCH_PROGRAM");
    const std::string program = other && *other ? other : ERA_GAME_PROGRAM;
    const char* baseEnv = std::getenv("ERA_BENCH_BASELINE");
    const std::string base = baseEnv ? baseEnv : "";
    const auto data = std::filesystem::temp_directory_path() / ("era-startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::string scene = app::mainScenePath();
    double trueS = 0, helpS = 0, frameS = 0, loadS = 0, drawnS = 0, baseHelpS = 0, baseFrameS = 0;
    // A fresh runtime parses every file, as a fresh process does.
    auto load = [&scene](bool drawn) {
        app::Runtime runtime;
        runtime.setFramesDrawn(drawn);
        const auto start = Clock::now();
        runtime.load(scene);
        runtime.step(1.0 / 30.0);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        trueS += timedRun({"/bin/true"});
        helpS += timedRun({program, "--help"});
        const double first = timedRun({program, "--headless", "--frames", "1", "--data-dir", data.string()});
        if (first < 0) {
            state.SkipWithError("era-runway did not start");
            break;
        }
        frameS += first;
        if (!base.empty()) {
            baseHelpS += timedRun({base, "--help"});
            baseFrameS += timedRun({base, "--headless", "--frames", "1", "--data-dir", data.string()});
        }
        loadS += load(false);
        drawnS += load(true);
        state.SetIterationTime(first);
    }
    std::filesystem::remove_all(data);
    const double n = static_cast<double>(state.iterations()) / 1000.0;  // to milliseconds
    state.counters["true_ms"] = trueS / n;
    state.counters["help_ms"] = helpS / n;
    state.counters["first_frame_ms"] = frameS / n;
    state.counters["load_ms"] = loadS / n;
    state.counters["startup_ms"] = (frameS - loadS) / n;
    state.counters["load_drawn_ms"] = drawnS / n;
    if (!base.empty()) {
        state.counters["base_help_ms"] = baseHelpS / n;
        state.counters["base_first_frame_ms"] = baseFrameS / n;
        state.counters["base_startup_ms"] = (baseFrameS - drawnS) / n;
        state.counters["vs_base"] = (baseFrameS - drawnS) / (frameS - loadS);
    }
}

}  // namespace

BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
