// coroutine_compat.h - one spelling of C++20 coroutines for every toolchain we build with.
// g++ 12 ships <coroutine>; the browser toolchain's libc++ only has the
// experimental header. Everything else includes this file and uses era::coro.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace era::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace era::coro
#else
#include <experimental/coroutine>
namespace era::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace era::coro
#endif
