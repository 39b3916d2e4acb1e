// alloc_counter.h - counts heap allocations, for the benchmarks' "allocations per frame".
//
// alloc_counter.cpp replaces the global operator new and delete of the program it
// is linked into; every form (sized, aligned, nothrow, arrays) goes through the
// counter. Read the counters around the code being measured:
//
//   const bench::AllocCount before = bench::allocations();
//   engine.frame(1.0 / 30.0);
//   const uint64_t n = bench::allocations().count - before.count;
//
// With ERA_BENCH_ALLOC_TRACE=1 in the environment, every allocation made while
// bench::ScopedAllocTrace is alive prints a backtrace to standard error (the
// programs link with -rdynamic, so the frames have names): how to find out what
// allocates in a frame that should not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

struct AllocCount {
    uint64_t count = 0;  // calls to operator new
    uint64_t bytes = 0;  // bytes asked for
};

AllocCount allocations();

class ScopedAllocTrace {
public:
    ScopedAllocTrace();
    ~ScopedAllocTrace();
    ScopedAllocTrace(const ScopedAllocTrace&) = delete;
    ScopedAllocTrace& operator=(const ScopedAllocTrace&) = delete;
};

}  // namespace bench
