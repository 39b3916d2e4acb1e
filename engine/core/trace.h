// trace.h - the run's event trace: one JSON object per line (see docs/trace.md).
//
// Every line carries the frame number, the scaled time `t` and the unscaled
// time `rt`, which the engine's clock hands in once per frame (setClock).
// Tracing is off until open() is called; callers test on() first, so a run
// without a trace pays one branch per event site and nothing else:
//
//   if (trace().on()) trace().event("prefs").str("key", key).num("value", v);
//
// The line is written when the returned TraceLine goes out of scope.
//
// Instead of a file, the lines can go to a callback (the browser build hands
// them to the page), one complete JSON object per call, without the newline:
//
//   trace().openSink([](std::string_view line) { ... });
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace era {

class Trace;

class TraceLine {
public:
    TraceLine(Trace& trace, std::string_view ev);
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;
    ~TraceLine();

    TraceLine& str(std::string_view key, std::string_view value);
    TraceLine& num(std::string_view key, double value);
    TraceLine& integer(std::string_view key, int64_t value);
    TraceLine& boolean(std::string_view key, bool value);

private:
    void key(std::string_view k);
    Trace& trace_;
};

class Trace {
public:
    ~Trace();
    // "-" writes to standard output. Returns false if the file cannot be opened.
    bool open(const std::string& path);
    // Sends every line to `sink` (replacing any file or earlier sink).
    using LineSink = std::function<void(std::string_view line)>;
    void openSink(LineSink sink);
    void close();
    bool on() const { return out_ != nullptr || sink_ != nullptr; }
    // Why a line did not reach the file (a full disk, a file that takes no
    // writes), or closing it failed; empty while every line got out. Kept
    // after close() until the next open().
    const std::string& writeError() const { return writeError_; }

    void setClock(uint64_t frame, double t, double rt) {
        frame_ = frame;
        t_ = t;
        rt_ = rt;
    }

    TraceLine event(std::string_view ev) { return TraceLine(*this, ev); }

private:
    friend class TraceLine;
    std::FILE* out_ = nullptr;
    LineSink sink_;
    bool ownsFile_ = false;
    std::string writeError_;
    uint64_t frame_ = 0;
    double t_ = 0.0;
    double rt_ = 0.0;
    std::string buffer_;
};

// The process-wide trace.
Trace& trace();

// Appends `value` to `out` as a JSON string literal (quotes included).
void appendJsonString(std::string& out, std::string_view value);

}  // namespace era
