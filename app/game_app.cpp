#include "app/game_app.h"

#include "app/exit_status.h"
#include "app/heap_head_start.h"
#include "app/runtime.h"
#include "app/stop_signals.h"
#include "app/tools/record.h"
#include "app/tools/watch.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/core/log.h"
#include "engine/platform/memory_preferences.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "engine/platform/native/sqlite_preferences.h"
#include "engine/core/trace.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/scene_builder.h"

#if ERA_HAVE_WINDOW
#include "app/window_backend.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// Opens the SQLite store at its first use, so a run that stops at a bad
// argument or a bad scene file never touches the data folder. A sound store
// already there is opened meanwhile on a thread of its own, while the scene
// loads (opening and checking it is most of what the first frame would add);
// anything else about it waits for the first use, as before.
class LazyPreferences : public era::PreferencesStore {
public:
    explicit LazyPreferences(fs::path dir, bool openAhead) : dir_(std::move(dir)) {
        if (!openAhead) return;
        try {
            ahead_ = std::async(std::launch::async, era::SqlitePreferences::openIfSound, dir_);
        } catch (const std::system_error&) {
            // No thread to be had: the store opens at its first use.
        }
    }
    ~LazyPreferences() override {
        if (ahead_.valid()) ahead_.wait();  // its store, if any, closes unused: nothing was written
    }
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
        if (!store_ && ahead_.valid()) {
            try {
                store_ = ahead_.get();
            } catch (const std::exception&) {
                store_.reset();  // opened the ordinary way below, which says what is wrong
            }
        }
        if (!store_) store_ = std::make_unique<era::SqlitePreferences>(dir_);
        return *store_;
    }
    fs::path dir_;
    std::future<std::unique_ptr<era::SqlitePreferences>> ahead_;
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

// Kept reachable until the process ends, so a leak checker sees memory in use, not lost.
void leaveToTheExit(std::unique_ptr<Runtime> runtime) {
    static auto* left = new std::vector<std::unique_ptr<Runtime>>();
    left->push_back(std::move(runtime));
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

RunReport runGame(const Options& options, SceneAtEnd atEnd) {
    RunReport report;
    Options o = options;

    // A replay plays as recorded: the recorded seed, scene and options.
    Recording recording;
    const bool replaying = !o.replay.empty();
    if (replaying) {
        std::string error;
        if (!recording.load(o.replay, error)) {
            std::fprintf(stderr, "era-runway: --replay %s: %s\n", o.replay.c_str(), error.c_str());
            report.exitCode = kExitRefused;
            return report;
        }
        recording.applyTo(o);
    }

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

    // The heap the scene is about to fill, in huge pages (before any thread is
    // made: it moves the heap's break).
    HeapHeadStart heap(HeapHeadStart::kSceneLoad);
    LazyPreferences prefs(dataDir, !replaying);
    // A replay starts from the recorded preferences and leaves the data folder alone.
    era::MemoryPreferences replayPrefs;
    for (const auto& [key, value] : recording.prefs) replayPrefs.setInt(key, value);
    era::PreferencesStore* store = replaying ? static_cast<era::PreferencesStore*>(&replayPrefs) : &prefs;
    era::RecordingAnalytics analytics(replaying ? nullptr : std::make_unique<LazySink>(dataDir));

#if ERA_HAVE_WINDOW
    // The window, its haptics and the sound device come from the window module,
    // loaded only now that a window is wanted (window_backend.h).
    std::unique_ptr<era::Window> shown;
    WindowBackend* backend = nullptr;
    if (window) {
        std::string reason;
        backend = loadWindowBackend(reason);
        // A frame is copied aside only for the screenshot at the end.
        if (backend) shown = backend->openWindow({o.width, o.height, !o.screenshot.empty()}, reason);
        if (!shown) {
            std::fprintf(stderr, "era-runway: no window (%s); running --headless\n", reason.c_str());
            window = false;
            if (!o.autoplaySet) o.autoplay = "random";
            if (o.maxSeconds < 0) o.maxSeconds = 600.0;
        }
    }
    std::unique_ptr<era::Haptics> haptics;
    if (window) {
        haptics = backend->openHaptics();
    } else {
        haptics = std::make_unique<era::TraceHaptics>();
    }
    // Headless runs hear nothing: the runtime's silent audio still traces every sound.
    std::unique_ptr<era::Audio> audio;
    if (window) audio = backend->openAudio(assetsDirectory());
#else
    auto haptics = std::make_unique<era::TraceHaptics>();
    std::unique_ptr<era::Audio> audio;
#endif

    auto ownRuntime = std::make_unique<Runtime>(Services{store, &analytics, haptics.get(), audio.get()}, o.seed);
    Runtime& runtime = *ownRuntime;
    runtime.setFramesDrawn(window);
    era::Engine& engine = runtime.engine();

    era::BuiltScene built;
    era::log().keepForTrace(!o.trace.empty());
    try {
        built = runtime.build(scene, o.contentRoot);
    } catch (const era::SceneError& e) {
        std::fprintf(stderr, "era-runway: %s\n", e.what());
        report.exitCode = kExitRefused;
        return report;
    }
    // Only now are all the files known that the trace must not overwrite.
    if (refuseTrace(built.files)) return report;
    if (replaying) {
        if (std::string change = recording.sceneChange(built.files); !change.empty()) {
            std::fprintf(stderr, "era-runway: --replay %s: the scene is not the recorded one: %s\n",
                         o.replay.c_str(), change.c_str());
            report.exitCode = kExitRefused;
            return report;
        }
    }
    Recorder recorder;
    if (!o.record.empty()) {
        if (std::string clash = traceClash(o.record, built.files, dataDir); !clash.empty() || o.record == o.trace) {
            std::fprintf(stderr, "era-runway: --record %s refused: %s\n", o.record.c_str(),
                         clash.empty() ? "it is the trace file" : clash.c_str());
            report.exitCode = kExitRefused;
            return report;
        }
        std::map<std::string, int32_t> start;
        for (const auto& key : recordedPreferenceKeys()) {
            if (store->hasKey(key)) start[key] = store->getInt(key, 0);
        }
        Options effective = o;
        effective.autoplaySet = true;  // the policy this run plays, defaults applied
        effective.headless = !window;
        std::string error;
        if (!recorder.open(o.record, effective, scene, built.files, start, error)) {
            std::fprintf(stderr, "era-runway: %s\n", error.c_str());
            report.exitCode = kExitRefused;
            return report;
        }
    }
    if (!o.trace.empty() && !era::trace().open(o.trace)) {
        std::fprintf(stderr, "era-runway: cannot write the trace to %s\n", o.trace.c_str());
        report.exitCode = kExitRefused;
        return report;
    }
    SceneWatcher watcher;
    std::string watchError;
    if (o.watch) watcher.watch(built.files);
    era::log().writeKeptToTrace();  // the loader's warnings, in the order they came
    runtime.adopt(std::move(built), scene);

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
        return replaying && engine.time.frameCount >= recording.frames;
    };
    // The recorded taps replace the bot's; the bot still watches, so it stops where it did.
    auto pointerSource = [&](double delta) {
        const uint64_t f = engine.time.frameCount;
        if (replaying) {
            auto it = recording.pointer.find(f);
            pointer = it == recording.pointer.end() ? std::vector<era::PointerEvent>{} : it->second;
            auto d = recording.deltas.find(f);
            if (d != recording.deltas.end()) delta = d->second;
        }
        recorder.frame(f, delta, pointer);
        return delta;
    };

    if (!window) {
        // ---- Headless: fixed 1/30 s frames as fast as the machine goes, but for
        // the frames --long-frame stretches.
        while (!done()) {
            pointer.clear();
            bot.step(engine, pointer);
            auto stretched = o.longFrames.find(engine.time.frameCount);
            runtime.step(pointerSource(stretched == o.longFrames.end() ? 1.0 / 30.0 : stretched->second),
                         pointer);
        }
        if (!o.screenshot.empty()) {
            std::fprintf(stderr, "era-runway: --screenshot needs a window; none written\n");
        }
        if (o.watch) std::fprintf(stderr, "era-runway: --watch needs a window; ignored\n");
    }
#if ERA_HAVE_WINDOW
    else {
        // ---- Window: the game's target frame rate, paced by sleeping, never by spinning.
        if (!o.longFrames.empty()) {
            std::fprintf(stderr, "era-runway: --long-frame applies to headless runs; ignored\n");
        }
        era::RenderFrame frame;
        era::WindowEvents events;
        double last = shown->now();
        double nextFrame = last;
        while (!done()) {
            events = {};
            shown->poll(events);
            if (events.quit) break;
            engine.canvasView = shown->canvasView();
            double now = shown->now();
            int fps = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
            double period = 1.0 / fps;
            // A player's game pauses when its window loses the focus; one the bot
            // plays (or a replay) is being watched, and goes on.
            const bool watched = !bot.idle() || replaying;
            if (!events.visible || (!events.focused && !watched)) {
                // Hidden, minimised or out of focus: no game time passes, nothing
                // is heard, and coming back does not jump.
                engine.service<era::Audio>().setPaused(true);
                shown->sleepUntil(now + 0.1);
                last = shown->now();
                nextFrame = last;
                continue;
            }
            engine.service<era::Audio>().setPaused(false);
            pointer = events.pointer;
            bot.step(engine, pointer);
            runtime.step(replaying ? pointerSource(1.0 / 30.0) : pointerSource(now - last), pointer, &frame);
            last = now;
            if (o.watch) {
                // A bad save keeps the running scene and says why until a good one.
                reloadIfChanged(runtime, watcher, now, watchError);
                if (!watchError.empty()) addErrorOverlay(frame, watchError);
            }
            shown->present(frame);
            nextFrame += period;
            if (nextFrame < now - period) nextFrame = now;  // fell behind: don't try to catch up
            shown->sleepUntil(nextFrame);
        }
        if (!o.screenshot.empty()) {
            std::string error;
            if (!shown->screenshot(o.screenshot, error)) {
                std::fprintf(stderr, "era-runway: screenshot not written: %s\n", error.c_str());
            }
        }
    }
#endif

    // ---- Progress the store could not take: one last try, then say so.
    if (std::string why; !prefs.flush(why)) outcome.unsaved = why;

    std::string recordError;
    recorder.finish(engine.time.frameCount, recordError);
    report.frames = engine.time.frameCount;
    report.gameSeconds = engine.time.unscaledTime;
    report.levels = bot.results();
    if (!bot.idle()) printSummary(report, o.trace == "-" ? stderr : stdout);
    era::log().printSummary();
    era::trace().close();

    if (!o.trace.empty()) outcome.traceError = era::trace().writeError();  // not an earlier run's
    if (!outcome.traceError.empty()) outcome.traceError = o.trace + ": " + outcome.traceError;
    outcome.levelsAsked = o.levelsSet && !bot.idle() ? o.levels : 0;
    outcome.levelsPlayed = static_cast<int>(report.levels.size());
    std::vector<std::string> messages;
    report.exitCode = exitStatus(outcome, messages);
    for (const auto& m : messages) std::fprintf(stderr, "era-runway: %s\n", m.c_str());
    if (!recordError.empty()) {
        std::fprintf(stderr, "era-runway: %s\n", recordError.c_str());
        if (report.exitCode == 0) report.exitCode = 1;
    }
    if (atEnd == SceneAtEnd::LeftToTheExit) leaveToTheExit(std::move(ownRuntime));
    return report;
}

}  // namespace app
