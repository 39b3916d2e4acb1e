// The heap a load is about to fill, supplied beside it: what is allocated
// after the head start finds its pages resident, where fresh heap pages are not.
#include "app/heap_head_start.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The share of the pages inside the blocks (their first page aside, which the
// allocator writes) that are resident.
double residentShare(const std::vector<char*>& blocks, size_t size) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    size_t resident = 0, pages = 0;
    for (char* b : blocks) {
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(b) + page) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(b) + size) & ~(page - 1);
        if (end <= begin) continue;
        std::vector<unsigned char> in((end - begin) / page);
        if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) continue;
        for (unsigned char c : in) resident += c & 1;
        pages += in.size();
    }
    return pages ? static_cast<double>(resident) / pages : 0.0;
}

TEST(HeapHeadStart, WhatIsAllocatedAfterItFindsItsPagesInPlace) {
    constexpr size_t kBlock = 32 << 10, kBlocks = 48;  // 1.5 MB of blocks the heap serves
    app::HeapHeadStart headStart(size_t{4} << 20);
    if (!headStart.active()) GTEST_SKIP() << "no head start here (not glibc's heap, or a sanitizer's)";
    headStart.wait();
    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    EXPECT_GT(residentShare(blocks, kBlock), 0.95);
    // Past the head start the heap is fresh again: its pages come when touched.
    std::vector<char*> later;
    for (size_t i = 0; i < 256; ++i) later.push_back(static_cast<char*>(std::malloc(kBlock)));
    EXPECT_LT(residentShare({later.end() - 32, later.end()}, kBlock), 0.5);
    for (char* b : blocks) std::free(b);
    for (char* b : later) std::free(b);
}

}  // namespace
