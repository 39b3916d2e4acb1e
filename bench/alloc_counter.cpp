// alloc_counter.cpp - replacement global operator new/delete that count what they do.
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

namespace {

std::atomic<uint64_t> gCount{0};
std::atomic<uint64_t> gBytes{0};
std::atomic<int> gTraceScopes{0};
thread_local bool tInTrace = false;

bool traceWanted() {
    static const bool wanted = [] {
        const char* v = std::getenv("ERA_BENCH_ALLOC_TRACE");
        return v && *v && *v != '0';
    }();
    return wanted;
}

void traceAllocation(std::size_t size) {
    if (tInTrace || gTraceScopes.load(std::memory_order_relaxed) == 0 || !traceWanted()) return;
    tInTrace = true;  // backtrace() may allocate the first time it runs
    char head[64];
    int n = 0;
    const char prefix[] = "---- allocation of ";
    for (char c : prefix) {
        if (c) head[n++] = c;
    }
    char digits[24];
    int d = 0;
    std::size_t v = size;
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && d < 24);
    while (d) head[n++] = digits[--d];
    const char suffix[] = " bytes\n";
    for (char c : suffix) {
        if (c) head[n++] = c;
    }
    ssize_t ignored = write(STDERR_FILENO, head, static_cast<size_t>(n));
    (void)ignored;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    tInTrace = false;
}

void* allocate(std::size_t size, std::size_t alignment) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(size, std::memory_order_relaxed);
    traceAllocation(size);
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        // aligned_alloc wants a size that is a multiple of the alignment
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    } else {
        p = std::malloc(size);
    }
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace bench {

AllocCount allocations() {
    return {gCount.load(std::memory_order_relaxed), gBytes.load(std::memory_order_relaxed)};
}

ScopedAllocTrace::ScopedAllocTrace() { gTraceScopes.fetch_add(1); }
ScopedAllocTrace::~ScopedAllocTrace() { gTraceScopes.fetch_sub(1); }

}  // namespace bench

// ---- The replacements ----------------------------------------------------------

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
