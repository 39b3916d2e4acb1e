// render_bench.cpp - the game in a real 540 x 960 window: how many frames per
// second it could draw, and where a frame's time goes.
//
//   xvfb-run -a -s '-screen 0 540x960x24' build/release/bench/render_bench
//
// The autoplay bot plays level after level in fixed 1/30 s steps, without the
// window loop's pacing, so a frame costs only what the game and the renderer
// cost. Each iteration is one frame; its parts are timed apart:
//   sim_ms     the bot and Engine::frame (input, physics, game code, tweens)
//   extract_ms Engine::buildRenderFrame (the scene walked into plain draw data)
//   render_ms  SdlWindow::present (GL draw, resolve and swap; under Xvfb this is
//              Mesa's software rasteriser doing the work)
//   fps        frames per second these costs allow; the game asks for 30
//   cpu_ms     the process's CPU time per frame, every thread's (the rasteriser's
//              too): on a loaded machine it moves less than the wall time does
//   draws, state_changes, culled, triangles   per frame: GL draw calls, the
//              state set between them, the meshes left out as wholly outside the
//              view, and the triangles drawn (see GlRenderer::FrameStats)
// The arguments are the multisampling the window asks for (4 is the game's
// default) and how meshes are drawn: 1 the game's way (batched), 2 batched after
// a depth pre-pass, 0 one draw per mesh (the yardstick the batching is measured
// against in the same run); and whether meshes outside the view are left out
// (1, the game's way).
// Without a display the benchmark reports an error and measures nothing.
#include "app/played_game.h"
#include "engine/core/log.h"

#include "engine/window/sdl/sdl_window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void BM_WindowFrame(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display (DISPLAY is not set): run under xvfb-run");
        return;
    }
    std::string reason;
    era::SdlWindowOptions options;
    options.width = 540;
    options.height = 960;
    options.resizable = false;
    options.msaaSamples = static_cast<int>(state.range(0));
    options.batchMeshes = state.range(1) != 0;
    options.depthPrepass = state.range(1) == 2;
    options.multisampleInSoftware = true;  // measure what multisampling costs here
    options.cullMeshes = state.range(2) != 0;
    options.keepLastFrame = false;  // as the game runs when it takes no screenshot
    auto window = era::SdlWindow::create(options, reason);
    if (!window) {
        state.SkipWithError(("no window: " + reason).c_str());
        return;
    }
    era::log().setQuiet(true);
    app::PlayedGame world("random");
    world.load(app::mainScenePath());
    era::RenderFrame frame;
    double sim = 0.0, extract = 0.0, render = 0.0, draws = 0.0, changes = 0.0, culled = 0.0, triangles = 0.0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        auto t0 = Clock::now();
        world.frame();
        sim += since(t0);
        t0 = Clock::now();
        world.runtime.render(frame);
        extract += since(t0);
        t0 = Clock::now();
        window->present(frame);
        render += since(t0);
        const era::GlRenderer::FrameStats stats = window->renderer().lastFrameStats();
        draws += stats.drawCalls;
        changes += stats.stateChanges;
        culled += stats.culled;
        triangles += stats.triangles;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000.0 * (processCpuSeconds() - cpu0) / n;
    state.counters["sim_ms"] = 1000.0 * sim / n;
    state.counters["extract_ms"] = 1000.0 * extract / n;
    state.counters["render_ms"] = 1000.0 * render / n;
    state.counters["fps"] = n / (sim + extract + render);
    state.counters["draws"] = draws / n;
    state.counters["state_changes"] = changes / n;
    state.counters["culled"] = culled / n;
    state.counters["triangles"] = triangles / n;
    state.SetLabel(window->renderer().driverDescription());
}
// A level and a half of play, so every phase (walk, choice, grades, endings) is in the mix;
// with the window's default 4x multisampling, and without it; batched and not;
// and the game's way without leaving out the meshes outside the view.
BENCHMARK(BM_WindowFrame)
    ->ArgNames({"msaa", "batch", "cull"})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Args({0, 2, 1})
    ->Args({4, 0, 1})
    ->Args({4, 1, 1})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
