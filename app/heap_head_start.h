// heap_head_start.h - the heap a scene load is about to fill, grown at once in huge pages.
//
// A fresh process's first touch of each new 4 KB heap page is a page fault: the
// kernel finds, clears and maps a page (3-4 us each on the machines measured,
// about a thousand of them in a load of the main scene). A HeapHeadStart grows
// the heap by its size at once, from a 2 MB boundary, and asks the kernel to
// back it with transparent huge pages: one fault for each 2 MB, cleared in a
// tenth of the time, and handed back at the exit as two pages, not a thousand.
//
// A huge page the kernel has to free up first (memory fragmented) makes its
// fault wait for compaction, as the kernel's defrag setting allows; it falls
// back to small pages when none is to be had.
//
// Where huge pages are not to be had (switched off, or refused to this
// process) it has the kernel supply the grown heap's small pages on a thread
// of its own while the caller goes on loading, so the load mostly finds them
// in place. Either way nothing the program does changes, only how and when the
// kernel backs its heap.
//
// Make it before any other thread is started: it moves the break itself, to
// the boundary, and nothing may be growing the heap meanwhile (the allocator
// counts the gap skipped as foreign and never uses it; untouched, it costs no
// memory). Linux with glibc's allocator only; elsewhere it does nothing, and
// under a sanitizer's allocator nothing but that move.
#pragma once

#include <cstddef>
#include <thread>

namespace app {

class HeapHeadStart {
public:
    explicit HeapHeadStart(size_t bytes);
    ~HeapHeadStart();  // waits for the supplying thread, if any, long done by the end of a load
    HeapHeadStart(const HeapHeadStart&) = delete;
    HeapHeadStart& operator=(const HeapHeadStart&) = delete;

    // Whether the heap is in huge pages from here on, for `bytes` at least.
    bool huge() const { return huge_; }
    // Whether small pages are being supplied instead.
    bool supplying() const { return worker_.joinable(); }
    // Until every page is in place (at once for huge pages: they come at their first touch).
    void wait();

    // What a load of the main scene fills, about: more would only be resident for nothing.
    static constexpr size_t kSceneLoad = size_t{4} << 20;

private:
    bool huge_ = false;
    std::thread worker_;
};

}  // namespace app
