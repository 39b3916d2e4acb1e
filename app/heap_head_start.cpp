#include "app/heap_head_start.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__linux__) && defined(__GLIBC__)
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, and nothing happens
#endif
#define ERA_HEAP_HEAD_START 1
#endif

namespace app {

#ifdef ERA_HEAP_HEAD_START
namespace {

constexpr uintptr_t kSmallPage = 4096;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;  // where the small ones are 4 KB (x86-64, arm64)

// Whether memory advised for huge pages gets them in this process.
bool hugePagesOffered() {
    if (static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) != kSmallPage) return false;
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) > 0) return false;
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char modes[128] = {};
    const ssize_t got = ::read(fd, modes, sizeof modes - 1);
    ::close(fd);
    return got > 0 && (std::strstr(modes, "[always]") || std::strstr(modes, "[madvise]"));
}

uintptr_t currentBreak() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

}  // namespace
#endif

HeapHeadStart::HeapHeadStart(size_t bytes) {
#ifdef ERA_HEAP_HEAD_START
    // Once a process: a later load finds the heap the first one left.
    static std::atomic<bool> taken{false};
    if (bytes == 0 || taken.exchange(true)) return;
    constexpr size_t kBlock = 64 << 10;  // below the mapping threshold: taken from the heap's top
    bool offered = hugePagesOffered();
    uintptr_t from = currentBreak();
    uintptr_t edge = 0;
    if (offered) {
        // The block that makes the heap grow starts a little below a huge
        // page's boundary, so that the allocator's own writes (the block's
        // header and the top's after it) stay below it: every huge page above
        // is first touched by the load, and is a huge one from that touch on.
        edge = (from + kHugePage - 1) & ~(kHugePage - 1);
        if (edge - from < kBlock + 2 * kSmallPage) edge += kHugePage;
        const uintptr_t start = edge - kBlock - kSmallPage;
        if (sbrk(static_cast<intptr_t>(start - from)) == reinterpret_cast<void*>(-1)) {
            offered = false;
        } else {
            from = start;
        }
    }
    // From now on the heap grows by `bytes` (and the huge page the boundary
    // costs) beyond each request, and keeps as much when it trims...
    const size_t pad = bytes + (offered ? kHugePage : 0);
    if (mallopt(M_TOP_PAD, static_cast<int>(pad)) != 1) return;
    // ...and blocks taken until it has grown make it grow now. A sanitizer's
    // allocator leaves the break where it is.
    constexpr size_t kMostBlocks = 64;
    void* volatile blocks[kMostBlocks] = {};
    size_t count = 0;
    while (count < kMostBlocks && currentBreak() == from) blocks[count++] = std::malloc(kBlock);
    for (size_t i = 0; i < count; ++i) std::free(blocks[i]);
    const uintptr_t after = currentBreak();
    if (after <= from) return;
    if (offered) {
        const uintptr_t end = after & ~(kHugePage - 1);
        if (end > edge && madvise(reinterpret_cast<void*>(edge), end - edge, MADV_HUGEPAGE) == 0) {
            huge_ = true;
            return;
        }
    }
    const uintptr_t begin = (from + kSmallPage - 1) & ~(kSmallPage - 1);
    const uintptr_t end = after & ~(kSmallPage - 1);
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
