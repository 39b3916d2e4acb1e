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

#include <exception>
#include <utility>

namespace era {

struct Routine {
    struct promise_type {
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
