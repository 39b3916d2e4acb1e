// record.h - `--record FILE` and `--replay FILE`: a run as one small file
// (docs/record-format.md).
#pragma once

#include "engine/core/input.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options;

// FNV-1a, 64 bits, of a file's bytes, as 16 hex digits; empty if it can't be read.
std::string hashFile(const std::string& path);

// The preference keys the game reads, as the recording keeps their values at the start.
const std::vector<std::string>& recordedPreferenceKeys();

class Recorder {
public:
    // Opens `path` and writes the header; false with `error` if it can't.
    bool open(const std::string& path, const Options& options, const std::string& scene,
              const std::vector<std::string>& sceneFiles, const std::map<std::string, int32_t>& prefs,
              std::string& error);
    // This frame's pointer events; `delta` is written when it isn't the fixed 1/30 s.
    void frame(uint64_t frame, double delta, const std::vector<era::PointerEvent>& pointer);
    // The last line: how many frames ran. False with `error` if anything failed to be written.
    bool finish(uint64_t frames, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    ~Recorder();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

struct Recording {
    std::optional<uint64_t> seed;
    std::string scene;
    std::string contentRoot;  // empty: the run's default
    std::vector<std::pair<std::string, std::string>> files;  // path, hash
    std::map<std::string, int32_t> prefs;
    // The options that shape play, as recorded.
    std::string autoplay = "none";
    bool autoplaySet = false;
    int levels = 1;
    bool levelsSet = false;
    std::string next = "reload";
    double maxSeconds = -1.0;
    int64_t optionFrames = -1;
    bool headless = true;
    uint64_t frames = 0;  // frames the recorded run ran
    bool finished = false;

    std::map<uint64_t, std::vector<era::PointerEvent>> pointer;  // by frame
    std::map<uint64_t, double> deltas;                            // frames that were not 1/30 s

    // Reads `path`; false with `error` ("line 3: ...") if it isn't a recording.
    bool load(const std::string& path, std::string& error);
    // Empty if the scene's files are the recorded ones byte for byte; else what changed.
    std::string sceneChange(const std::vector<std::string>& builtFiles) const;
    // The options for playing it back: the recorded ones, with what `given` says about
    // the window and the trace.
    void applyTo(Options& o) const;
};

}  // namespace app
