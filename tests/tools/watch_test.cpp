// --watch: when to reload, and a bad save that leaves the running scene alone.
#include "app/runtime.h"
#include "app/tools/watch.h"
#include "engine/core/render_frame.h"
#include "tests/tools/tools_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using app::FileTime;
using app::SceneWatcher;

TEST(Watch, ReloadsOnceAChangeIsSeenAtMostOnceASecond) {
    std::map<std::string, FileTime> disk;
    auto at = [](int s) { return FileTime(fs::file_time_type(std::chrono::seconds(s))); };
    disk["scene.json"] = at(100);
    disk["level.json"] = at(100);
    SceneWatcher w([&](const std::string& f) { return disk.count(f) ? disk[f] : FileTime{}; });
    w.watch({"scene.json", "level.json"});
    struct Step {
        double now;
        const char* touch;  // file given a new time before the look, or "-" to delete level.json
        bool reload;
    } steps[] = {
        {0.0, nullptr, false},        // nothing changed
        {0.5, "level.json", false},   // changed, but the last look was half a second ago
        {1.0, nullptr, true},         // seen at the next look
        {2.0, nullptr, false},        // reported once
        {3.0, "scene.json", true},
        {4.0, "-", true},             // an included file vanished
        {5.0, nullptr, false},
    };
    int stamp = 200;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        if (s.touch && std::string(s.touch) == "-") disk.erase("level.json");
        else if (s.touch) disk[s.touch] = at(stamp++);
        EXPECT_EQ(w.changed(s.now), s.reload);
    }
}

TEST(Watch, ABadSaveKeepsTheRunningSceneUntilAGoodOne) {
    era::testing::TempDir dir("watch");
    fs::copy(std::string(ERA_FIXTURE_DIR) + "/check/clean.scene.json", dir / "scene.json");
    const std::string scene = (dir / "scene.json").string();
    const std::string good = era::testing::readBytes(scene);
    app::Runtime runtime;
    runtime.load(scene);
    runtime.step(1.0 / 30.0);
    SceneWatcher w;
    w.watch({scene});
    const uint64_t loads = runtime.engine().sceneLoads();
    std::string error;
    double now = 10.0;
    auto save = [&](const std::string& text) {
        era::testing::writeBytes(scene, text);
        // A second later on disk than the last save, whatever the file system's resolution.
        fs::last_write_time(scene, fs::last_write_time(scene) + std::chrono::seconds(static_cast<int>(now)));
        now += 1.0;
        return app::reloadIfChanged(runtime, w, now, error);
    };

    // A field of the wrong type: nothing is swapped, and the error names the file and the place.
    std::string bad = good;
    bad.replace(bad.find("\"levelName\": \"A\""), 16, "\"levelName\": 7");
    EXPECT_EQ(save(bad), app::WatchResult::Failed);
    EXPECT_EQ(runtime.engine().sceneLoads(), loads);
    EXPECT_NE(error.find("scene.json: /templates/0/components/0/levelName"), std::string::npos) << error;
    runtime.step(1.0 / 30.0);  // the old scene runs on

    era::RenderFrame frame;
    app::addErrorOverlay(frame, error);
    std::string shown;
    for (const auto& item : frame.canvas) shown += std::string(item.text) + " ";
    EXPECT_NE(shown.find("/templates/0/components/0/levelName"), std::string::npos) << shown;

    EXPECT_EQ(app::reloadIfChanged(runtime, w, now + 5.0, error), app::WatchResult::Unchanged);
    EXPECT_FALSE(error.empty()) << "the error stays until a good save";
    now += 5.0;
    EXPECT_EQ(save(good), app::WatchResult::Reloaded);
    EXPECT_EQ(runtime.engine().sceneLoads(), loads + 1);
    EXPECT_TRUE(error.empty());
}

}  // namespace
