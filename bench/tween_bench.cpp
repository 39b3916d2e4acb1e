// tween_bench.cpp - the tween layer's update with many active tweens.
//
// N objects, one endless yoyo tween each (moves and rotations, half and half),
// advanced by TweenManager::update as the frame's tween step does. The time per
// update should grow linearly with N: Google Benchmark fits the curve (BigO) and
// prints how far the points stray from it (RMS).
#include "bench/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/standard/standard.h"
#include "engine/serialize/registry.h"
#include "engine/tween/tween.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_TweenUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    era::ComponentRegistry registry;
    era::registerEngineComponents(registry);
    era::Engine engine(registry);
    era::installStandardSystems(engine);
    era::TweenManager& tweens = engine.system<era::TweenManager>();
    for (int i = 0; i < n; ++i) {
        era::GameObject& o = engine.createObject("Target " + std::to_string(i));
        const float d = 0.5f + static_cast<float>(i % 7) * 0.25f;
        if (i % 2 == 0) {
            tweens.localMove(o, {1.0f, 2.0f, 3.0f}, d).SetLoops(-1, era::LoopType::Yoyo);
        } else {
            tweens.localRotate(o, {0.0f, 30.0f, 30.0f}, d).SetLoops(-1, era::LoopType::Yoyo);
        }
    }
    tweens.update(1.0f / 30.0f, 1.0f / 30.0f);  // every tween takes its start value
    const bench::AllocCount before = bench::allocations();
    for (auto _ : state) tweens.update(1.0f / 30.0f, 1.0f / 30.0f);
    const bench::AllocCount after = bench::allocations();
    if (tweens.activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended");
    state.SetComplexityN(n);
    state.counters["ns/tween"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/update"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_TweenUpdate)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
