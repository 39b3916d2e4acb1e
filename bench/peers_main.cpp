// peers_main.cpp - the peers program: our code and what a developer would use
// instead, measured on the same work in one process and one run, so the ratios
// hold on a noisy machine where absolute times do not. Each of our rows
// reports `vs_peer`: the peer's time over ours (bigger is better).
//
// The peers are benchmark dependencies only; the game never links them.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
