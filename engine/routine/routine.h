// routine.h - resumable routines: a component's operation that waits and goes on.
//
//   era::Routine PlayerController::UITimerCoroutine() {
//       co_await era::wait_seconds(UIStopTime);   // scaled clock
//       ...
//       co_await era::next_frame();
//   }
//
// A routine runs synchronously up to its first wait when started, then is
// resumed by the Scheduler after the frame steps once its wait is over. It is
// owned by the component that started it and ends with that component's object.
#pragma once

#include "engine/routine/coroutine_compat.h"

#include <cstddef>
#include <exception>
#include <new>
#include <utility>

namespace era {

// Where routine frames come from: per thread, blocks in a few size classes,
// kept on a free list when a routine ends and handed to the next one, so that
// starting a routine in a frame does not allocate once the pool holds blocks
// of its size (reserve() when a scene loads). Larger frames go to the heap.
class RoutineFrames {
public:
    static constexpr size_t kClasses = 5;
    static constexpr size_t kSmallest = 128;  // classes of 128, 256, ... 2048 bytes

    static void* take(size_t size) {
        const size_t c = classOf(size);
        Pool* pool = c < kClasses ? pool_() : nullptr;
        if (!pool) return ::operator new(size);
        if (Block* b = pool->free[c]) {
            pool->free[c] = b->next;
            return b;
        }
        return ::operator new(kSmallest << c);
    }
    static void give(void* p, size_t size) {
        const size_t c = classOf(size);
        Pool* pool = c < kClasses ? pool_() : nullptr;
        if (!pool) {
            ::operator delete(p);
            return;
        }
        pool->free[c] = new (p) Block{pool->free[c]};
    }
    // At least `blocks` free blocks of every class.
    static void reserve(size_t blocks) {
        Pool* pool = pool_();
        if (!pool) return;
        for (size_t c = 0; c < kClasses; ++c) {
            size_t have = 0;
            for (Block* b = pool->free[c]; b; b = b->next) ++have;
            for (; have < blocks; ++have) pool->free[c] = new (::operator new(kSmallest << c)) Block{pool->free[c]};
        }
    }

private:
    struct Block {
        Block* next;
    };
    struct Pool {
        Block* free[kClasses] = {};
    };
    // Frees the blocks when the thread ends; a frame given back after that goes to the heap.
    struct Owner {
        Pool pool;
        bool alive = true;
        ~Owner() {
            alive = false;
            for (Block*& head : pool.free) {
                while (head) ::operator delete(std::exchange(head, head->next));
            }
        }
    };
    static size_t classOf(size_t size) {
        size_t c = 0;
        while (c < kClasses && (kSmallest << c) < size) ++c;
        return c;
    }
    static Pool* pool_() {
        thread_local Owner owner;
        return owner.alive ? &owner.pool : nullptr;
    }
};

struct Routine {
    struct promise_type {
        static void* operator new(size_t size) { return RoutineFrames::take(size); }
        static void operator delete(void* p, size_t size) { RoutineFrames::give(p, size); }

        enum class Wait { None, Seconds, Frame };
        Wait wait = Wait::None;
        double seconds = 0.0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    Handle release() { return std::exchange(handle, {}); }

    Handle handle{};
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Frame;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double seconds) { return {seconds}; }
inline NextFrame next_frame() { return {}; }

}  // namespace era
