// peers_main.cpp - the peers program: our figures beside a peer's, measured in
// the same run. Each peers_*.cpp adds its rows; a row of ours carries `vs_peer`
// (the peer's time divided by ours: bigger is better).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
