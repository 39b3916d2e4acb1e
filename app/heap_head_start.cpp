#include "app/heap_head_start.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, and nothing happens
#endif
#define ERA_HEAP_HEAD_START 1
#endif

namespace app {

HeapHeadStart::HeapHeadStart(size_t bytes) {
#ifdef ERA_HEAP_HEAD_START
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // From now on the heap grows by `bytes` beyond each request...
    if (bytes == 0 || mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return;
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    // ...and blocks below the mapping threshold, taken until it has grown, make
    // it grow now. A sanitizer's allocator leaves the break where it is.
    constexpr size_t kBlock = 64 << 10, kMostBlocks = 64;
    void* volatile blocks[kMostBlocks] = {};
    size_t taken = 0;
    while (taken < kMostBlocks && reinterpret_cast<uintptr_t>(sbrk(0)) == before) {
        blocks[taken++] = std::malloc(kBlock);
    }
    for (size_t i = 0; i < taken; ++i) std::free(blocks[i]);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    if (after <= before) return;
    const uintptr_t begin = (before + page - 1) & ~(page - 1);
    const uintptr_t end = after & ~(page - 1);
    if (end <= begin) return;
    try {
        worker_ = std::thread([begin, end] {
            // A step at a time: the allocator's own growth waits for none longer.
            constexpr uintptr_t kStep = 64 << 10;
            for (uintptr_t at = begin; at < end; at += kStep) {
                if (madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0) break;
            }
        });
    } catch (const std::system_error&) {
        // No thread: the load faults its pages in itself, as before.
    }
#else
    (void)bytes;
#endif
}

HeapHeadStart::~HeapHeadStart() { wait(); }

void HeapHeadStart::wait() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace app
