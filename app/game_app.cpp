#include "app/game_app.h"

#include "app/exit_status.h"
#include "app/runtime.h"
#include "app/stop_signals.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#if ERA_HAVE_OPENAL
#include "engine/platform/native/openal_audio.h"
#endif
#include "engine/platform/log.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "engine/platform/trace.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/scene_builder.h"

#if ERA_HAVE_WINDOW
#include "engine/platform/sdl/sdl_haptics.h"
#include "engine/platform/sdl/sdl_window.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

#include <sys/stat.h>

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
    int32_t update(const std::string& key, int32_t d, const Change& change) override {
        return store().update(key, d, change);
    }
    // One last try to store what is unsaved; false with the reason if it stays unsaved.
    bool flush(std::string& why) {
        if (!store_ || store_->flush()) return true;
        why = store_->path().string() + ": " + store_->failure();
        return false;
    }

private:
    era::SqlitePreferences& store() {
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

bool sameFile(const struct stat& a, const fs::path& other) {
    struct stat b {};
    return ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool inside(const fs::path& file, const fs::path& dir) {
    auto [d, f] = std::mismatch(dir.begin(), dir.end(), file.begin(), file.end());
    return d == dir.end() || (std::next(d) == dir.end() && d->empty());  // "dir/" ends in ""
}

}  // namespace

std::string traceClash(const std::string& trace, const std::vector<std::string>& sceneFiles,
                       const std::string& dataDir) {
    if (trace.empty() || trace == "-") return "";
    std::error_code ec;
    // Both sides canonical, so links and ../ spellings compare as what they name.
    fs::path target = fs::weakly_canonical(fs::absolute(trace, ec), ec);
    struct stat st {};
    bool exists = ::stat(trace.c_str(), &st) == 0;
    for (size_t i = 0; i < sceneFiles.size(); ++i) {
        fs::path file = fs::weakly_canonical(fs::absolute(sceneFiles[i], ec), ec);
        if (file == target || (exists && sameFile(st, file))) {
            return i == 0 ? "it is the scene file" : "it is " + sceneFiles[i] + ", which the scene includes";
        }
    }
    fs::path data = fs::weakly_canonical(fs::absolute(dataDir, ec), ec);
    if (inside(target, data)) return "it is in the data folder " + dataDir;
    if (exists) {
        // A hard link elsewhere to the player's store is the store all the same.
        for (const auto& entry : fs::directory_iterator(data, ec)) {
            if (sameFile(st, entry.path())) {
                return "it is " + entry.path().string() + " in the data folder";
            }
        }
    }
    return "";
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

    std::string scene = o.scene.empty() ? mainScenePath() : o.scene;
    std::string dataDir = o.dataDir.empty() ? defaultDataDirectory() : o.dataDir;

    // Checked before anything is opened: the trace file is opened for overwriting.
    auto refuseTrace = [&](const std::vector<std::string>& files) {
        std::string clash = traceClash(o.trace, files, dataDir);
        if (clash.empty()) return false;
        std::fprintf(stderr, "era-runway: --trace %s refused: %s\n", o.trace.c_str(), clash.c_str());
        report.exitCode = kExitRefused;
        return true;
    };
    if (refuseTrace({scene})) return report;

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
    // Headless runs hear nothing: the runtime's silent audio still traces every sound.
    std::unique_ptr<era::Audio> audio;
#if ERA_HAVE_OPENAL
    if (window) audio = std::make_unique<era::OpenAlAudio>(assetsDirectory());
#endif

    Runtime runtime({&prefs, &analytics, haptics.get(), audio.get()}, o.seed);
    era::Engine& engine = runtime.engine();

    era::BuiltScene built;
    try {
        built = era::buildSceneFile(scene, runtime.registry());
    } catch (const era::SceneError& e) {
        std::fprintf(stderr, "era-runway: %s\n", e.what());
        report.exitCode = kExitRefused;
        return report;
    }
    // Only now are all the files known that the trace must not overwrite.
    if (refuseTrace(built.files)) return report;
    if (!o.trace.empty() && !era::trace().open(o.trace)) {
        std::fprintf(stderr, "era-runway: cannot write the trace to %s\n", o.trace.c_str());
        report.exitCode = kExitRefused;
        return report;
    }
    engine.loadBuiltScene(std::move(built), scene);

    Autoplay bot(o.autoplay, o.next, o.seed.value_or(1));
    std::vector<era::PointerEvent> pointer;
    RunOutcome outcome;
    // Between frames: the frame in progress always finishes.
    auto done = [&]() {
        if (!bot.idle() && static_cast<int>(bot.results().size()) >= o.levels) return true;
        if ((outcome.stopSignal = stopSignalReceived()) != 0) return true;
        if (o.frames > 0 && static_cast<int64_t>(engine.time.frameCount) >= o.frames) {
            outcome.stoppedBy = "the --frames limit (" + std::to_string(o.frames) + " frames)";
            return true;
        }
        if (o.maxSeconds > 0 && engine.time.unscaledTime >= o.maxSeconds) {
            char limit[64];
            std::snprintf(limit, sizeof limit, "%g", o.maxSeconds);
            outcome.stoppedBy = std::string("the --max-seconds limit (") + limit +
                                " s of game time" + (options.maxSeconds < 0 ? ", the default" : "") + ")";
            return true;
        }
        return false;
    };

    if (!window) {
        // ---- Headless: fixed 1/30 s frames as fast as the machine goes.
        while (!done()) {
            pointer.clear();
            bot.step(engine, pointer);
            runtime.step(1.0 / 30.0, pointer);
        }
        if (!o.screenshot.empty()) {
            std::fprintf(stderr, "era-runway: --screenshot needs a window; none written\n");
        }
    }
#if ERA_HAVE_WINDOW
    else {
        // ---- Window: the game's target frame rate, paced by sleeping, never by spinning.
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
            if (!events.visible || !events.focused) {
                // Hidden, minimised or out of focus: no game time passes, nothing
                // is heard, and coming back does not jump.
                engine.audio().setPaused(true);
                sdl->sleepUntil(now + 0.1);
                last = sdl->now();
                nextFrame = last;
                continue;
            }
            engine.audio().setPaused(false);
            pointer = events.pointer;
            bot.step(engine, pointer);
            runtime.step(now - last, pointer, &frame);
            last = now;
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

    // ---- Progress the store could not take: one last try, then say so.
    if (std::string why; !prefs.flush(why)) outcome.unsaved = why;

    report.frames = engine.time.frameCount;
    report.gameSeconds = engine.time.unscaledTime;
    report.levels = bot.results();
    if (!bot.idle()) printSummary(report, o.trace == "-" ? stderr : stdout);
    era::log().printSummary();
    era::trace().close();

    outcome.traceError = era::trace().writeError();
    if (!outcome.traceError.empty()) outcome.traceError = o.trace + ": " + outcome.traceError;
    outcome.levelsAsked = o.levelsSet && !bot.idle() ? o.levels : 0;
    outcome.levelsPlayed = static_cast<int>(report.levels.size());
    std::vector<std::string> messages;
    report.exitCode = exitStatus(outcome, messages);
    for (const auto& m : messages) std::fprintf(stderr, "era-runway: %s\n", m.c_str());
    return report;
}

}  // namespace app
