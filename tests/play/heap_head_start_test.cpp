// The heap a load is about to fill, made ready before it: what is allocated and
// touched after the head start costs few page faults, in huge pages where the
// kernel offers them and in small ones supplied at once where it does not,
// while the heap past the head start stays untouched until used.
#include "app/heap_head_start.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The share of the pages inside the blocks that are resident.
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

// Whether the kernel backs all of a process's heap with huge pages, asked or not.
bool hugePagesAlways() {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char modes[128] = {};
    const bool always = std::fgets(modes, sizeof modes, f) && std::strstr(modes, "[always]");
    std::fclose(f);
    return always;
}

enum class Pages { HugeIfOffered, SmallOnly };

// In a child process of its own: a head start is made once a process, before
// any other thread. "" when all is as it should be, else what was not; "skip"
// where there is no head start at all.
std::string headStartIn(Pages pages) {
    if (pages == Pages::SmallOnly && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return "skip";
    constexpr size_t kBlock = 32 << 10, kBlocks = 48;  // 1.5 MB of blocks the heap serves
    app::HeapHeadStart headStart(size_t{4} << 20);
    if (!headStart.huge() && !headStart.supplying()) return "skip";
    if (pages == Pages::SmallOnly && headStart.huge()) return "huge pages though the process refused them";
    headStart.wait();
    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    // Every page of every block written, as a load fills what it allocates.
    const long before = minorFaults();
    for (char* b : blocks) {
        for (size_t at = 0; at < kBlock; at += 512) b[at] = 1;
    }
    const long faults = minorFaults() - before;
    std::string wrong;
    constexpr long kPagesTouched = kBlock * kBlocks / 4096;
    if (faults * 10 > kPagesTouched) {
        wrong += std::to_string(faults) + " page faults writing " + std::to_string(kPagesTouched) + " pages; ";
    }
    // Past the head start the heap is fresh again: its pages come when touched
    // (unless the kernel gives the whole heap huge pages of its own accord).
    std::vector<char*> later;
    for (size_t i = 0; i < 256; ++i) later.push_back(static_cast<char*>(std::malloc(kBlock)));
    const double share = residentShare({later.end() - 32, later.end()}, kBlock);
    if (share >= 0.5 && (pages == Pages::SmallOnly || !hugePagesAlways())) {
        wrong += std::to_string(share) + " of the heap past the head start resident; ";
    }
    for (char* b : blocks) std::free(b);
    for (char* b : later) std::free(b);
    return wrong;
}

TEST(HeapHeadStart, WhatIsAllocatedAfterItIsWrittenWithFewPageFaults) {
    for (Pages pages : {Pages::HugeIfOffered, Pages::SmallOnly}) {
        SCOPED_TRACE(pages == Pages::SmallOnly ? "small pages only" : "huge pages if offered");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            const std::string verdict = headStartIn(pages);
            (void)!write(out[1], verdict.data(), verdict.size());
            _exit(0);
        }
        close(out[1]);
        std::string verdict;
        char buffer[256];
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, static_cast<size_t>(got));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (verdict == "skip") {
            std::printf("no head start here (not glibc's heap, or a sanitizer's)\n");
            continue;
        }
        EXPECT_EQ(verdict, "");
    }
}

}  // namespace
