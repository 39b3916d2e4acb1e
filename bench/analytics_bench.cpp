// analytics_bench.cpp - opening the analytics log and storing the first event,
// as a start of the game does, on logs of growing size.
//
// Opening reads nothing of what is stored (only the last byte, before the
// write), so the time and the heap bytes per start should stay flat from an
// empty log to one at the rotation size; before that the whole log was read
// and parsed at every start.
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/platform/native/file_analytics_sink.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_StartOnALogOf(benchmark::State& state) {
    const auto bytes = static_cast<uint64_t>(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("era-analytics-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / era::FileAnalyticsSink::kFileName;
    {
        const std::string line =
            "{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"Level12\"}\n";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (uint64_t n = 0; n + line.size() <= bytes; n += line.size()) out << line;
    }
    const uint64_t size = fs::file_size(file);
    era::log().setQuiet(true);
    era::AnalyticsEvent event;
    event.kind = era::AnalyticsEvent::Kind::Design;
    event.id = "bench";
    // No rotation: the log is truncated back between runs, outside the timing.
    const uint64_t neverRotate = uint64_t(1) << 40;
    bench::AllocCount heap;
    for (auto _ : state) {
        const bench::AllocCount before = bench::allocations();
        {
            era::FileAnalyticsSink sink(dir, neverRotate);
            sink.record(event);
        }
        heap.bytes += bench::allocations().bytes - before.bytes;
        state.PauseTiming();
        fs::resize_file(file, size);
        state.ResumeTiming();
    }
    state.counters["log MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["heap bytes/start"] =
        static_cast<double>(heap.bytes) / static_cast<double>(state.iterations());
    fs::remove_all(dir);
}
BENCHMARK(BM_StartOnALogOf)
    ->Arg(0)
    ->Arg(64 << 10)
    ->Arg(4 << 20)
    ->Arg(118 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
