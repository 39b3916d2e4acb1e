// watch.h - `--watch`: the scene reloaded when one of its files changes on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace era {
struct RenderFrame;
}

namespace app {

class Runtime;

using FileTime = std::optional<std::filesystem::file_time_type>;  // nullopt: the file is not there

// Decides, once a second at most, whether the watched files changed since last looked at.
class SceneWatcher {
public:
    using Stat = std::function<FileTime(const std::string&)>;
    explicit SceneWatcher(Stat stat = modificationTime) : stat_(std::move(stat)) {}

    // Watch these files (a build's files: the scene and what it includes) from now on.
    void watch(const std::vector<std::string>& files);
    // At `now` (seconds on any steady clock): true if a second has passed since the
    // last look and a file's time differs (changed, appeared or vanished). Each
    // change is reported once, so a bad save is tried once, not every second.
    bool changed(double now);
    const std::vector<std::string>& files() const { return files_; }

    static FileTime modificationTime(const std::string& path);

private:
    Stat stat_;
    std::vector<std::string> files_;
    std::vector<FileTime> times_;
    double lastLook_ = -1e300;
};

enum class WatchResult { Unchanged, Reloaded, Failed };

// If the watcher says so, builds the scene again from its file and restarts it.
// A file that doesn't build leaves the running scene as it is and sets `error`
// (file, JSON path, message); a good build clears it.
WatchResult reloadIfChanged(Runtime& runtime, SceneWatcher& watcher, double now, std::string& error);

// The error drawn over the game, at the top of the canvas.
void addErrorOverlay(era::RenderFrame& frame, const std::string& error);

}  // namespace app
