// heap_head_start.h - the heap a scene load is about to fill, made ready beside it.
//
// A fresh process's first touch of each new heap page is a page fault: the
// kernel finds, clears and maps a page (2-3 us each on the machines measured,
// over a thousand of them in a load of the main scene, a third of what a
// headless start adds to the load). A HeapHeadStart grows the heap by its
// size at once and has the kernel supply those pages on a thread of its own
// while the caller goes on loading, so the load mostly finds them in place.
//
// Nothing the program does changes, only when the kernel does its work:
// populating leaves the memory's contents as they are, and pages the caller
// reaches first are simply not faulted twice. Linux with glibc's allocator
// only (the heap grown by brk); elsewhere, or under a sanitizer's allocator,
// or without a thread to be had, it does nothing.
#pragma once

#include <cstddef>
#include <thread>

namespace app {

class HeapHeadStart {
public:
    explicit HeapHeadStart(size_t bytes);
    ~HeapHeadStart();  // waits for the thread, long done by the end of a load
    HeapHeadStart(const HeapHeadStart&) = delete;
    HeapHeadStart& operator=(const HeapHeadStart&) = delete;

    // Whether pages are being supplied (false: it does nothing here).
    bool active() const { return worker_.joinable(); }
    // Until every page is in place.
    void wait();

    // What a load of the main scene fills, about: more would only be resident for nothing.
    static constexpr size_t kSceneLoad = size_t{4} << 20;

private:
    std::thread worker_;
};

}  // namespace app
