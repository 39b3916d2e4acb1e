// scene_load_bench.cpp - what a scene of many trivial objects costs to load.
//
// A generated scene of N objects `{"name":"o17"}` (siblings need their own
// names; 15 to 18 bytes each in the file) is
// built with every engine and game component registered. Counters:
//   heap_bytes/object   heap the build asked for, per object (counting allocator)
//   live_bytes/object   heap still held after the build while the scene is kept
//                       (mallinfo2), what a running scene pays
//   peak_rss/object     growth of the process's peak resident size from before
//                       the first run, less the file's text, per object:
//                       meaningful for one size per process (--benchmark_filter=/N$).
#include "app/runtime.h"
#include "bench/alloc_counter.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

namespace {

// Every engine and game component, registered as the game registers them.
const era::ComponentRegistry& registry() {
    static const app::Runtime runtime;
    return runtime.registry();
}

std::string trivialScene(int64_t n) {
    std::string text = "{\"scene\":\"Many\",\"objects\":[";
    for (int64_t i = 0; i < n; ++i) {
        text += i ? ",{\"name\":\"o" : "{\"name\":\"o";
        text += std::to_string(i) + "\"}";
    }
    text += "]}";
    return text;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_LoadTrivialObjects(benchmark::State& state) {
    static const long rssBefore = peakRssKb();
    const int64_t n = state.range(0);
    const std::string text = trivialScene(n);
    double heap = 0, live = 0;
    for (auto _ : state) {
        const bench::AllocCount before = bench::allocations();
        const size_t heapBefore = mallinfo2().uordblks;
        era::BuiltScene scene = era::buildSceneText(text, "many.scene.json", registry());
        live = double(mallinfo2().uordblks) - double(heapBefore);
        heap = double(bench::allocations().bytes - before.bytes);
        benchmark::DoNotOptimize(scene.objects.data());
        state.PauseTiming();
        { era::BuiltScene gone = std::move(scene); }
        state.ResumeTiming();
    }
    state.counters["heap_bytes/object"] = heap / double(n);
    state.counters["live_bytes/object"] = live / double(n);
    state.counters["peak_rss/object"] = (double(peakRssKb() - rssBefore) * 1024.0 - double(text.size())) / double(n);
}
BENCHMARK(BM_LoadTrivialObjects)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
