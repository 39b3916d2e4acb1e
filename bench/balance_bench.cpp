// What one balance run costs: building the scene, and a whole level played to its result.
#include "app/runtime.h"
#include "app/tools/balance.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SceneBuild(benchmark::State& state) {
    const std::string scene = app::mainScenePath();
    for (auto _ : state) {
        app::Runtime runtime;
        runtime.load(scene);
        benchmark::DoNotOptimize(runtime.engine().sceneLoads());
    }
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond);

// One run of the p100 bot: one attempt, no retries; level i of the list.
void BM_BalanceRunP100(benchmark::State& state) {
    const std::string scene = app::mainScenePath();
    app::BotSpec bot;
    app::parseBot("p100", bot);
    uint64_t seed = 1;
    for (auto _ : state) {
        auto r = app::playBalanceRun(scene, static_cast<int>(seed % 8), bot, seed);
        benchmark::DoNotOptimize(r);
        ++seed;
    }
}
BENCHMARK(BM_BalanceRunP100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
