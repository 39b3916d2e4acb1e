/*
 * Turns trace events into JSON lines. A TraceLine builds its object in the one buffer its Trace
 * owns: the constructor clears it and writes the clock fields and the event name, the chained
 * setters append fields, and the destructor adds the closing brace and delivers the text. A line
 * must therefore be finished before another is begun on the same Trace. Delivery goes to the sink
 * if one is set, otherwise to the file, and the first write or close error is kept for the caller.
 */
#include "engine/core/trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <cmath>
#include <utility>

namespace era {

namespace {

// Shortest form that round-trips what a tester reads: times to the microsecond.
void appendNumber(std::string& out, double value) {
    // JSON has no NaN or infinity; null keeps the line parseable.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[48];
    double rounded = std::round(value * 1e6) / 1e6;
    // Whole values print without a decimal point: 2.0000001 rounds to 2 and prints as "2". The
    // 1e15 bound keeps the cast within int64_t's range.
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) {
        std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<int64_t>(rounded));
    } else {
        std::snprintf(buf, sizeof buf, "%.6g", rounded);
        if (std::fabs(rounded) >= 1e5) std::snprintf(buf, sizeof buf, "%.6f", rounded);
    }
    out += buf;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view value) {
    out += '"';
    for (char c : value) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as
                // negative and be escaped instead of passing through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

TraceLine::TraceLine(Trace& trace, std::string_view ev) : trace_(trace) {
    std::string& b = trace_.buffer_;
    b.clear();
    b += "{\"frame\": ";
    appendNumber(b, static_cast<double>(trace_.frame_));
    b += ", \"t\": ";
    appendNumber(b, trace_.t_);
    b += ", \"rt\": ";
    appendNumber(b, trace_.rt_);
    str("ev", ev);
}

TraceLine::~TraceLine() {
    if (trace_.sink_) {
        trace_.buffer_ += '}';
        trace_.sink_(trace_.buffer_);
        return;
    }
    if (!trace_.out_) return;
    trace_.buffer_ += "}\n";
    std::size_t written = std::fwrite(trace_.buffer_.data(), 1, trace_.buffer_.size(), trace_.out_);
    // Flushing per line makes a write failure show at the line that hit it, not at some later one.
    if ((std::fflush(trace_.out_) != 0 || written != trace_.buffer_.size()) &&
        trace_.writeError_.empty()) {
        trace_.writeError_ = std::strerror(errno);
    }
}

void TraceLine::key(std::string_view k) {
    trace_.buffer_ += ", ";
    appendJsonString(trace_.buffer_, k);
    trace_.buffer_ += ": ";
}

TraceLine& TraceLine::str(std::string_view k, std::string_view value) {
    key(k);
    appendJsonString(trace_.buffer_, value);
    return *this;
}

TraceLine& TraceLine::num(std::string_view k, double value) {
    key(k);
    appendNumber(trace_.buffer_, value);
    return *this;
}

TraceLine& TraceLine::integer(std::string_view k, int64_t value) {
    key(k);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
    trace_.buffer_ += buf;
    return *this;
}

TraceLine& TraceLine::boolean(std::string_view k, bool value) {
    key(k);
    trace_.buffer_ += value ? "true" : "false";
    return *this;
}

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path) {
    close();
    // Cleared after close(), which may itself record an error from the previous file.
    writeError_.clear();
    if (path == "-") {
        out_ = stdout;
        // stdout is borrowed, so close() lets go of it without fclose.
        ownsFile_ = false;
        return true;
    }
    out_ = std::fopen(path.c_str(), "w");
    ownsFile_ = out_ != nullptr;
    return out_ != nullptr;
}

void Trace::openSink(LineSink sink) {
    close();
    sink_ = std::move(sink);
}

void Trace::close() {
    sink_ = nullptr;
    if (out_ && ownsFile_ && std::fclose(out_) != 0 && writeError_.empty()) {
        writeError_ = std::strerror(errno);
    }
    out_ = nullptr;
    ownsFile_ = false;
    // The next trace belongs to a new run: its lines before the first frame read 0.
    setClock(0, 0.0, 0.0);
}

// One per thread, like the current engine: a run on another thread traces to its own.
Trace& trace() {
    static thread_local Trace instance;
    return instance;
}

}  // namespace era
