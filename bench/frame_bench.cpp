// frame_bench.cpp - the main scene, headless: one steady frame, the render extract,
// loading and reloading the scene, and a whole level played by the autoplay bot.
//
// Frames are timed one by one (manual time), so only frames of the phase asked
// for count: a "walk" frame is one where the runner walks with no choice open, a
// "choice" frame one where a clothing panel is open under slow motion. Frames of
// other phases are run untimed to reach the next wanted one; when the level ends
// the scene is loaded afresh and tapped into again. Nobody taps during a measured
// frame, so a frame costs what the game costs on its own.
//
// Counters: allocs/frame and bytes/frame come from the counting allocator
// (alloc_counter.cpp) over the timed frames only.
//
// BM_LevelAllocations/POLICY_NEXT plays three levels with each of the seeds 1, 7
// and 42, sound and render extract included, and counts every frame after the
// level loaded: max_allocs/frame, allocating% (frames that allocated at all),
// allocs (in all). Only operator new is counted: what C libraries take with
// malloc (SQLite, OpenAL Soft's mixer thread) is not seen.
//
// The *Audio variants run the same frames with the OpenAL backend, the era's
// music streaming and a cue started in every fifth timed frame (OpenAL Soft's
// null device unless ALSOFT_DRIVERS says otherwise; it mixes on its own thread).
#include "app/played_game.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/render_frame.h"
#include "engine/platform/openal/openal_audio.h"
#include "engine/serialize/scene_builder.h"
#include "engine/time/time.h"
#include "game/flow/game_manager.h"
#include "game/level/level_generator.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 30.0;

const std::string& mainScene() {
    static const std::string path = std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json";
    return path;
}

enum class Phase { Walk, Choice, Other };

bool visible(const era::GameObject* o) { return o && o->activeInHierarchy(); }

bool choiceOpen() {
    auto* gen = game::LevelGenerator::instance.get();
    if (!gen) return false;
    for (const auto& panel : gen->panels) {
        if (visible(panel.get())) return true;
    }
    return false;
}

Phase phaseNow(const era::Engine& engine) {
    auto* manager = game::GameManager::instance.get();
    auto* runner = game::PlayerController::instance.get();
    if (!manager || !runner || !manager->isGameOn) return Phase::Other;
    if (choiceOpen()) return engine.time.timeScale < 1.0f ? Phase::Choice : Phase::Other;
    if (engine.time.timeScale == 1.0f && runner->currentSpeed > 0.0f) return Phase::Walk;
    return Phase::Other;
}

// Counts the engine's fixed (physics) steps.
struct StepCounter : era::System {
    void fixedStep(const era::Time&) override { ++steps; }
    int64_t steps = 0;
};

// The main scene with nobody at the controls but for the first tap of each run.
struct Game {
    explicit Game(era::Audio* audio = nullptr) : runtime(app::Services{nullptr, nullptr, nullptr, audio}) {
        era::log().setQuiet(true);
        era::log().reset();
        steps = &static_cast<StepCounter&>(runtime.engine().addSystem(std::make_unique<StepCounter>()));
    }

    // A fresh run: the scene as loaded, then the first tap (press and release).
    void startRun() {
        runtime.load(mainScene());
        runtime.step(kFrame);
        const era::PointerEvent down{era::PointerEvent::Kind::Down, {0.0f, 200.0f}, 0};
        const era::PointerEvent up{era::PointerEvent::Kind::Up, {0.0f, 200.0f}, 0};
        runtime.step(kFrame, {down});
        runtime.step(kFrame, {up});
        framesInRun = 0;
        runOn = false;
    }

    // Runs untimed frames until the next frame will be of `phase`.
    void reach(Phase phase) {
        constexpr int kRunFrames = 30 * 120;  // a run that long has ended; start another
        int restarts = 0;
        while (phaseNow(runtime.engine()) != phase) {
            // A run is on once the era's opening moment is over; off again at its result.
            const bool on = game::GameManager::instance->isGameOn;
            runOn = runOn || on;
            if (++framesInRun > kRunFrames || (runOn && !on)) {
                // The result panel waits for a tap that never comes.
                if (++restarts > 3) throw std::runtime_error("the phase asked for never comes");
                startRun();
                continue;
            }
            runtime.step(kFrame, none);
        }
    }

    app::Runtime runtime;
    StepCounter* steps = nullptr;
    std::vector<era::PointerEvent> none;
    int framesInRun = 0;
    bool runOn = false;  // the run has started playing since the last startRun
};

// The measured frame, out of line so that a profiler can collect it alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredFrame*' ...
__attribute__((noinline)) void measuredFrame(app::Runtime& runtime, const std::vector<era::PointerEvent>& none) {
    runtime.step(kFrame, none);
}
__attribute__((noinline)) void measuredExtract(app::Runtime& runtime, era::RenderFrame& out) {
    runtime.render(out);
}

// Mean allocations over the timed frames, and the share of frames that allocated at
// all: a frame where the game does something new (a checkpoint, a panel's first
// opening, a scheduled call by name) may allocate; a steady one must not.
void reportAllocations(benchmark::State& state, const bench::AllocCount& total, int64_t allocating) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(total.count) / frames;
    state.counters["bytes/frame"] = static_cast<double>(total.bytes) / frames;
    state.counters["allocating%"] = 100.0 * static_cast<double>(allocating) / frames;
}

// ERA_BENCH_ALLOC_TRACE=1 prints a backtrace of every allocation in a timed frame.
std::unique_ptr<bench::ScopedAllocTrace> traceIfAsked() {
    const char* v = std::getenv("ERA_BENCH_ALLOC_TRACE");
    if (!v || !*v || *v == '0') return nullptr;
    return std::make_unique<bench::ScopedAllocTrace>();
}

void steadyFrame(benchmark::State& state, Phase phase, era::Audio* audio = nullptr) {
    Game g(audio);
    g.startRun();
    // Warm up: one whole run, so pools and caches have their steady size.
    for (int i = 0; i < 30 * 40; ++i) g.runtime.step(kFrame, g.none);
    g.startRun();
    bench::AllocCount total;
    int64_t allocating = 0;
    int64_t steps = 0;
    int64_t timed = 0;
    for (auto _ : state) {
        g.reach(phase);
        const bool cue = audio && timed++ % 5 == 0;
        const bench::AllocCount before = bench::allocations();
        const int64_t stepsBefore = g.steps->steps;
        const auto start = Clock::now();
        {
            auto scope = traceIfAsked();
            if (cue) audio->playCue("click");
            measuredFrame(g.runtime, g.none);
        }
        const auto end = Clock::now();
        const bench::AllocCount after = bench::allocations();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        total.count += after.count - before.count;
        total.bytes += after.bytes - before.bytes;
        allocating += after.count != before.count ? 1 : 0;
        steps += g.steps->steps - stepsBefore;
    }
    reportAllocations(state, total, allocating);
    // A physics step is a fixed slice of scaled time, so the steps a frame runs
    // follow from the frame's scaled length and the step the game has set.
    state.counters["steps/frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}

void BM_FrameWalk(benchmark::State& state) { steadyFrame(state, Phase::Walk); }
void BM_FrameChoice(benchmark::State& state) { steadyFrame(state, Phase::Choice); }

void withAudio(benchmark::State& state, Phase phase) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    era::OpenAlAudio audio(std::string(ERA_SOURCE_DIR) + "/assets");
    if (!audio.live()) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    steadyFrame(state, phase, &audio);
    state.counters["music"] = audio.music() >= 0 ? 1.0 : 0.0;
}
void BM_FrameWalkAudio(benchmark::State& state) { withAudio(state, Phase::Walk); }
void BM_FrameChoiceAudio(benchmark::State& state) { withAudio(state, Phase::Choice); }

// The render extract the window build runs in each frame (the headless loop never does),
// measured alone on the scene a frame left.
void BM_RenderExtractWalk(benchmark::State& state) {
    Game g;
    g.startRun();
    era::RenderFrame out;
    for (int i = 0; i < 30 * 40; ++i) {
        g.runtime.step(kFrame, g.none);
        g.runtime.render(out);
    }
    g.startRun();
    bench::AllocCount total;
    int64_t allocating = 0;
    for (auto _ : state) {
        g.reach(Phase::Walk);
        g.runtime.step(kFrame, g.none);
        const bench::AllocCount before = bench::allocations();
        const auto start = Clock::now();
        {
            auto scope = traceIfAsked();
            measuredExtract(g.runtime, out);
        }
        const auto end = Clock::now();
        const bench::AllocCount after = bench::allocations();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        total.count += after.count - before.count;
        total.bytes += after.bytes - before.bytes;
        allocating += after.count != before.count ? 1 : 0;
    }
    reportAllocations(state, total, allocating);
    state.counters["meshes"] = static_cast<double>(out.meshes.size());
    state.counters["canvas"] = static_cast<double>(out.canvas.size());
}

// Loading the main scene into an empty engine, as at start-up: reading and
// parsing its files, building the objects and their Awake steps, then the first
// frame, which runs every Start (placing the level).
void BM_SceneLoad(benchmark::State& state) {
    era::log().setQuiet(true);
    for (auto _ : state) {
        app::Runtime runtime;
        // A fresh runtime has parsed nothing: a first load parses every file.
        const auto start = Clock::now();
        runtime.load(mainScene());
        runtime.step(kFrame);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(runtime.engine().objectCount());
    }
}

// Reloading it in a running game, as "next level" and "restart" do: the end of
// the frame that asked for it (unloading the old scene, building the new one
// from the files parsed at the last load), then the first frame of the new scene.
void BM_SceneReload(benchmark::State& state) {
    Game g;
    g.startRun();
    for (int i = 0; i < 30 * 5; ++i) g.runtime.step(kFrame, g.none);
    for (auto _ : state) {
        g.runtime.engine().LoadScene(g.runtime.engine().activeSceneName());
        g.runtime.step(kFrame, g.none);
        g.runtime.step(kFrame, g.none);
    }
    state.counters["objects"] = static_cast<double>(g.runtime.engine().objectCount());
}

// A whole level with autoplay "right", from the bot's first tap to the result
// panel, as the headless loop plays it (the bot's look at the scene included).
void BM_LevelPlayed(benchmark::State& state) {
    int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        app::PlayedGame world("right");
        world.load(mainScene());
        while (world.bot.results().empty() && game::UIController::instance->isFirstTap) world.frame();
        const auto start = Clock::now();
        int64_t n = 0;
        while (world.bot.results().empty()) {
            world.frame();
            ++n;
            if (n > 30 * 600) {
                state.SkipWithError("the level did not end in 600 s of game time");
                return;
            }
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        frames += n;
        seconds += s;
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["fps"] = static_cast<double>(frames) / seconds;
}


// Whole levels as the headless loop plays them, with sound and the render
// extract in every frame, counting the allocations of each frame once the
// level has loaded. The loading frames are left out: the frame at whose end a
// scene load happens and the next (every Start runs in it), and the frame of
// an in-scene advance (it builds the level ahead) and the next. The bot's own
// look at the scene is outside the count: it is the player, not the game.
// ERA_BENCH_ALLOC_FRAMES=1 names each counted frame that allocated; with
// ERA_BENCH_ALLOC_TRACE=1 each traced frame's backtraces are followed by a line
// "==== counted" or "==== load", so a script can keep the counted frames' only.
struct LevelAllocations {
    int64_t frames = 0;      // counted frames
    int64_t allocating = 0;  // of them, frames that allocated
    uint64_t maxAllocs = 0;  // the most allocations in one counted frame
    uint64_t total = 0;
};

LevelAllocations playCounted(const std::string& policy, const std::string& next, uint64_t seed, int levels,
                             era::Audio* audio) {
    app::PlayedGame world(policy, next, seed, app::Services{nullptr, nullptr, nullptr, audio});
    world.load(mainScene());
    era::RenderFrame frame;
    era::Engine& engine = world.runtime.engine();
    LevelAllocations out;
    int settling = 1;  // the first frame runs every Start
    const auto advances = [] {
        auto* gen = game::LevelGenerator::instance.get();
        return gen ? static_cast<const void*>(gen->thisLevel.get()) : nullptr;
    };
    while (static_cast<int>(world.bot.results().size()) < levels) {
        if (engine.time.unscaledTime > 600.0) throw std::runtime_error("the levels did not end in 600 s");
        world.pointer.clear();
        world.bot.step(engine, world.pointer);
        const uint64_t loads = engine.sceneLoads();
        const void* advanced = advances();
        uint64_t n = 0;
        {
            auto scope = settling == 0 ? traceIfAsked() : nullptr;
            const bench::AllocCount before = bench::allocations();
            world.runtime.step(app::PlayedGame::kFrame, world.pointer, &frame);
            n = bench::allocations().count - before.count;
        }
        const bool loading = engine.sceneLoads() != loads || advances() != advanced;
        if (settling == 0 && std::getenv("ERA_BENCH_ALLOC_TRACE")) std::fprintf(stderr, "==== %s\n", loading ? "load" : "counted");
        if (loading) {
            settling = 2;
        }
        if (settling > 0) {
            --settling;
            continue;
        }
        if (n && std::getenv("ERA_BENCH_ALLOC_FRAMES")) {
            std::fprintf(stderr, "frame %llu: %llu allocations\n",
                         static_cast<unsigned long long>(engine.time.frameCount), static_cast<unsigned long long>(n));
        }
        ++out.frames;
        out.total += n;
        if (n) ++out.allocating;
        out.maxAllocs = std::max(out.maxAllocs, n);
    }
    return out;
}

void BM_LevelAllocations(benchmark::State& state, const char* policy, const char* next) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    era::log().setQuiet(true);
    era::OpenAlAudio audio(std::string(ERA_SOURCE_DIR) + "/assets");
    LevelAllocations all;
    for (auto _ : state) {
        for (uint64_t seed : {1, 7, 42}) {
            const LevelAllocations r = playCounted(policy, next, seed, 3, audio.live() ? &audio : nullptr);
            all.frames += r.frames;
            all.allocating += r.allocating;
            all.total += r.total;
            all.maxAllocs = std::max(all.maxAllocs, r.maxAllocs);
        }
    }
    state.counters["frames"] = static_cast<double>(all.frames);
    state.counters["max_allocs/frame"] = static_cast<double>(all.maxAllocs);
    state.counters["allocating%"] = 100.0 * static_cast<double>(all.allocating) / static_cast<double>(all.frames);
    state.counters["allocs"] = static_cast<double>(all.total);
    state.counters["audio"] = audio.live() ? 1.0 : 0.0;
}
}  // namespace

BENCHMARK(BM_FrameWalk)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FrameChoice)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FrameWalkAudio)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FrameChoiceAudio)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RenderExtractWalk)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_SceneLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SceneReload)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LevelPlayed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);


BENCHMARK_CAPTURE(BM_LevelAllocations, right_reload, "right", "reload")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, right_advance, "right", "advance")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, wrong_reload, "wrong", "reload")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, wrong_advance, "wrong", "advance")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, random_reload, "random", "reload")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, random_advance, "random", "advance")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, rwr_reload, "rwr", "reload")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelAllocations, rwr_advance, "rwr", "advance")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
