#include "app/tools/watch.h"

#include "app/runtime.h"
#include "engine/core/render_frame.h"
#include "engine/serialize/scene_builder.h"

#include <cstdio>

namespace app {

FileTime SceneWatcher::modificationTime(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

void SceneWatcher::watch(const std::vector<std::string>& files) {
    files_ = files;
    times_.clear();
    for (const auto& f : files_) times_.push_back(stat_(f));
}

bool SceneWatcher::changed(double now) {
    if (now - lastLook_ < 1.0) return false;
    lastLook_ = now;
    bool any = false;
    for (size_t i = 0; i < files_.size(); ++i) {
        FileTime t = stat_(files_[i]);
        if (t != times_[i]) {
            times_[i] = t;
            any = true;
        }
    }
    return any;
}

WatchResult reloadIfChanged(Runtime& runtime, SceneWatcher& watcher, double now, std::string& error) {
    if (!watcher.changed(now)) return WatchResult::Unchanged;
    era::Engine& engine = runtime.engine();
    const std::string scene = engine.activeScenePath();
    era::BuiltScene built;
    try {
        built = runtime.build(scene, engine.contentRoot());  // inside the root it was loaded with
    } catch (const era::SceneError& e) {
        error = e.what();
        std::fprintf(stderr, "era-runway: --watch: %s (the scene runs on as it was)\n", error.c_str());
        return WatchResult::Failed;
    }
    std::vector<std::string> files = built.files;  // an edit may add or drop an include
    runtime.adopt(std::move(built), scene);
    watcher.watch(files);
    error.clear();
    std::fprintf(stderr, "era-runway: --watch: reloaded %s\n", scene.c_str());
    return WatchResult::Reloaded;
}

void addErrorOverlay(era::RenderFrame& frame, const std::string& error) {
    // Canvas units, from its centre: a dark band across the top of the 1080 x 1920 canvas.
    constexpr size_t kColumns = 44;
    std::vector<std::string> lines;
    std::string rest = error;
    while (!rest.empty() && lines.size() < 8) {
        size_t cut = rest.size() <= kColumns ? rest.size() : rest.rfind(' ', kColumns);
        if (cut == std::string::npos || cut == 0) cut = std::min(rest.size(), kColumns);
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    const float lineHeight = 46.0f;
    const float height = lineHeight * static_cast<float>(lines.size() + 1) + 30.0f;
    era::CanvasItem band;
    band.kind = era::CanvasItem::Kind::Image;
    band.center = {0.0f, era::kCanvasHeight / 2.0f - height / 2.0f};
    band.size = {era::kCanvasWidth, height};
    band.color = {0.35f, 0.05f, 0.08f, 0.92f};
    frame.canvas.push_back(band);
    std::vector<std::string> all = {"SCENE NOT RELOADED"};
    all.insert(all.end(), lines.begin(), lines.end());
    for (size_t i = 0; i < all.size(); ++i) {
        era::CanvasItem text;
        text.kind = era::CanvasItem::Kind::Text;
        text.text = frame.keepText(all[i]);
        text.fontSize = 38.0f;
        text.align = era::TextAlign::Left;
        text.center = {0.0f, 960.0f - 30.0f - lineHeight * (static_cast<float>(i) + 0.5f)};
        text.size = {1020.0f, lineHeight};
        text.color = i == 0 ? glm::vec4(1.0f, 0.79f, 0.24f, 1.0f) : glm::vec4(1.0f);
        frame.canvas.push_back(text);
    }
}

}  // namespace app
