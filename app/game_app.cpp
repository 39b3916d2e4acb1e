#include "app/game_app.h"

#include "engine/core/engine.h"
#include "engine/core/standard.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "engine/platform/trace.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "game/register.h"

#if ERA_HAVE_WINDOW
#include "engine/platform/sdl/sdl_haptics.h"
#include "engine/platform/sdl/sdl_window.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#ifndef ERA_SOURCE_ASSETS
#define ERA_SOURCE_ASSETS ""
#endif

namespace app {

namespace fs = std::filesystem;

namespace {

// Opens the SQLite store at its first use, so a run that stops at a bad
// argument or a bad scene file never touches the data folder.
class LazyPreferences : public era::PreferencesStore {
public:
    explicit LazyPreferences(fs::path dir) : dir_(std::move(dir)) {}
    int32_t getInt(const std::string& key, int32_t d) override { return store().getInt(key, d); }
    void setInt(const std::string& key, int32_t v) override { store().setInt(key, v); }
    bool hasKey(const std::string& key) override { return store().hasKey(key); }

private:
    era::PreferencesStore& store() {
        if (!store_) store_ = std::make_unique<era::SqlitePreferences>(dir_);
        return *store_;
    }
    fs::path dir_;
    std::unique_ptr<era::SqlitePreferences> store_;
};

class LazySink : public era::AnalyticsSink {
public:
    explicit LazySink(fs::path dir) : dir_(std::move(dir)) {}
    void record(const era::AnalyticsEvent& e) override {
        if (!sink_) sink_ = std::make_unique<era::FileAnalyticsSink>(dir_);
        sink_->record(e);
    }

private:
    fs::path dir_;
    std::unique_ptr<era::FileAnalyticsSink> sink_;
};

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

#if ERA_HAVE_WINDOW
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
#endif

void printSummary(const RunReport& r, std::FILE* out) {
    for (size_t i = 0; i < r.levels.size(); ++i) {
        const LevelResult& l = r.levels[i];
        std::fprintf(out, "level %d \"%s\" (%d): choices", l.levelIndex + 1, l.levelName.c_str(), l.year);
        if (l.chosenYears.empty()) std::fprintf(out, " none");
        for (int y : l.chosenYears) std::fprintf(out, " %d%s", y, y == l.year ? " (right)" : " (wrong)");
        std::fprintf(out, "; grades %d %d %d; %s %d%%\n", l.grades[0], l.grades[1], l.grades[2],
                     l.won ? "won" : "lost", l.percentage);
    }
    std::fprintf(out, "%llu frames, %.1f s of game time\n", static_cast<unsigned long long>(r.frames),
                 r.gameSeconds);
}

}  // namespace

std::string assetsDirectory() {
    if (const char* env = std::getenv("ERA_ASSETS"); env && *env) return env;
    fs::path beside = executableDir() / "assets";
    if (fs::exists(beside / "scenes")) return beside.string();
    return ERA_SOURCE_ASSETS;
}

std::string defaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return (fs::path(xdg) / "era-runway").string();
    }
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "era-runway").string();
}

RunReport runGame(const Options& options) {
    RunReport report;
    Options o = options;

    bool window = !o.headless;
#if !ERA_HAVE_WINDOW
    if (window) {
        std::fprintf(stderr, "era-runway: this build has no window; running --headless\n");
        window = false;
    }
#else
    if (window && !hasDisplay()) {
        std::fprintf(stderr, "era-runway: no display found; running --headless\n");
        window = false;
    }
#endif
    // Headless alone plays one level with the random bot and says how it went.
    if (!window && !o.autoplaySet) o.autoplay = "random";
    if (!o.autoplaySet && window) o.autoplay = "none";
    if (o.maxSeconds < 0 && !window) o.maxSeconds = 600.0;

    std::string scene = o.scene.empty() ? assetsDirectory() + "/scenes/main.scene.json" : o.scene;
    std::string dataDir = o.dataDir.empty() ? defaultDataDirectory() : o.dataDir;

    if (!o.trace.empty() && !era::trace().open(o.trace)) {
        std::fprintf(stderr, "era-runway: cannot write the trace to %s\n", o.trace.c_str());
        report.exitCode = 2;
        return report;
    }

    era::ComponentRegistry registry;
    era::registerEngineComponents(registry);
    game::registerGameComponents(registry);

    LazyPreferences prefs(dataDir);
    era::RecordingAnalytics analytics(std::make_unique<LazySink>(dataDir));

#if ERA_HAVE_WINDOW
    std::unique_ptr<era::SdlWindow> sdl;
    if (window) {
        std::string reason;
        era::SdlWindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        sdl = era::SdlWindow::create(wo, reason);
        if (!sdl) {
            std::fprintf(stderr, "era-runway: no window (%s); running --headless\n", reason.c_str());
            window = false;
            if (!o.autoplaySet) o.autoplay = "random";
            if (o.maxSeconds < 0) o.maxSeconds = 600.0;
        }
    }
    std::unique_ptr<era::Haptics> haptics;
    if (window) {
        haptics = std::make_unique<era::SdlHaptics>();
    } else {
        haptics = std::make_unique<era::TraceHaptics>();
    }
#else
    auto haptics = std::make_unique<era::TraceHaptics>();
#endif

    era::Engine engine(registry);
    era::installStandardSystems(engine);
    engine.setServices({&prefs, &analytics, haptics.get()});
    if (o.seed) engine.random.seed(*o.seed);

    try {
        engine.loadSceneFile(scene);
    } catch (const era::SceneError& e) {
        std::fprintf(stderr, "era-runway: %s\n", e.what());
        report.exitCode = 2;
        return report;
    }

    Autoplay bot(o.autoplay, o.next, o.seed.value_or(1));
    std::vector<era::PointerEvent> pointer;
    auto done = [&]() {
        if (o.frames > 0 && static_cast<int64_t>(engine.time.frameCount) >= o.frames) return true;
        if (o.maxSeconds > 0 && engine.time.unscaledTime >= o.maxSeconds) return true;
        if (!bot.idle() && static_cast<int>(bot.results().size()) >= o.levels) return true;
        return false;
    };

    if (!window) {
        // ---- Headless: fixed 1/30 s frames as fast as the machine goes, but for
        // the frames --long-frame stretches.
        while (!done()) {
            pointer.clear();
            bot.step(engine, pointer);
            auto stretched = o.longFrames.find(engine.time.frameCount);
            engine.frame(stretched == o.longFrames.end() ? 1.0 / 30.0 : stretched->second, pointer);
        }
        if (!o.screenshot.empty()) {
            std::fprintf(stderr, "era-runway: --screenshot needs a window; none written\n");
        }
    }
#if ERA_HAVE_WINDOW
    else {
        // ---- Window: the game's target frame rate, paced by sleeping, never by spinning.
        if (!o.longFrames.empty()) {
            std::fprintf(stderr, "era-runway: --long-frame applies to headless runs; ignored\n");
        }
        era::RenderFrame frame;
        era::WindowEvents events;
        double last = sdl->now();
        double nextFrame = last;
        while (!done()) {
            events = {};
            sdl->poll(events);
            if (events.quit) break;
            double now = sdl->now();
            int fps = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
            double period = 1.0 / fps;
            if (!events.visible) {
                // Hidden or minimised: no game time passes, and coming back does not jump.
                sdl->sleepUntil(now + 0.1);
                last = sdl->now();
                nextFrame = last;
                continue;
            }
            pointer = events.pointer;
            bot.step(engine, pointer);
            engine.frame(now - last, pointer);
            last = now;
            engine.buildRenderFrame(frame);
            sdl->present(frame);
            nextFrame += period;
            if (nextFrame < now - period) nextFrame = now;  // fell behind: don't try to catch up
            sdl->sleepUntil(nextFrame);
        }
        if (!o.screenshot.empty()) {
            std::string error;
            if (!sdl->screenshot(o.screenshot, error)) {
                std::fprintf(stderr, "era-runway: screenshot not written: %s\n", error.c_str());
            }
        }
    }
#endif

    report.frames = engine.time.frameCount;
    report.gameSeconds = engine.time.unscaledTime;
    report.levels = bot.results();
    if (!bot.idle()) printSummary(report, o.trace == "-" ? stderr : stdout);
    era::log().printSummary();
    era::trace().close();
    return report;
}

}  // namespace app
