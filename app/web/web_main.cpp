// web_main.cpp - era-runway in the browser: the same engine, game and scene as
// the desktop, on a WebGL 2 canvas, driven by emscripten_set_main_loop.
//
// The page (web/index.html) loads this module. What the page can ask for:
//   ?autoplay=right|wrong|random|rwr...   the bot plays, through the pointer path
//   ?seed=N                               seed of the shared random generator
// What the page gets:
//   window.eraTrace       every trace line (docs/trace.md) as an object, in order
//   window.eraButtons()   the buttons a tap would reach now, with their place on the page,
//                         and the frame, the stored level and the level's year
//   eraPage.firstFrame()  called once the first frame is drawn (hides the loading indicator)
//   eraPage.fail(text)    called when the game cannot start (no WebGL 2, a bad scene)
//   window.eraStartup     when start-up reached main, had the audio (device; its
//                         effects are decoded after the first frame), had the renderer (shaders
//                         compiled, font uploaded), had the scene loaded, and drew
//                         the first frame: ms since navigation
// What the browser test calls directly on Module:
//   _era_upper_case(ptr, n), _era_upper_case_length()   the game's upper case of n bytes
//   _era_fault_probe(kind)   throws inside the fault guard (0: a std::exception,
//                            1: anything else); 1 when the guard caught it
//
// Preferences and analytics live in localStorage under "era-runway/"; haptics
// go through navigator.vibrate where the browser has it.
#include "app/autoplay.h"
#include "app/runtime.h"
#include "engine/platform/analytics.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/web/key_value_storage.h"
#include "engine/platform/web/local_storage_analytics_sink.h"
#include "engine/platform/web/local_storage_preferences.h"
#include "engine/platform/web/web_audio.h"
#include "engine/platform/web/web_haptics.h"
#include "engine/window/web/web_window.h"
#include "engine/serialize/fields.h"
#include "engine/ui/ui.h"
#include "game/flow/game_preferences.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/model/text.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kStoragePrefix = "era-runway/";

// `lines`: a JSON array of trace lines, read and appended in one go.
EM_JS(void, era_push_trace, (const char* lines, int length), {
    const trace = window['eraTrace'] = window['eraTrace'] || [];
    for (const entry of JSON.parse(UTF8ToString(lines, length))) trace.push(entry);
});

EM_JS(char*, era_query, (const char* name), {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    return value === null ? 0 : allocateUTF8(value);
});

// The start-up's steps as ms since navigation, for the browser test's breakdown.
EM_JS(void, era_startup_mark, (const char* step), {
    (window['eraStartup'] = window['eraStartup'] || {})[UTF8ToString(step)] = performance.now();
});

EM_JS(void, era_page_first_frame, (), {
    var page = window['eraPage'];
    if (page && page['firstFrame']) page['firstFrame']();
});

EM_JS(void, era_page_fail, (const char* text), {
    const message = UTF8ToString(text);
    var page = window['eraPage'];
    if (page && page['fail']) page['fail'](message);
    else console.error(message);
});

std::string query(const char* name) {
    char* value = era_query(name);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// Everything the game needs, alive for as long as the page.
struct WebGame {
    std::unique_ptr<era::LocalStoragePreferences> prefs;
    std::unique_ptr<era::RecordingAnalytics> analytics;
    std::unique_ptr<era::WebHaptics> haptics;
    std::unique_ptr<era::WebAudio> audio;
    std::unique_ptr<era::WebWindow> window;
    std::unique_ptr<app::Runtime> runtime;
    std::unique_ptr<app::Autoplay> bot;

    era::RenderFrame frame;
    era::WindowEvents events;
    std::vector<era::PointerEvent> pointer;
    double last = 0.0;
    int loopRate = 0;  // 0 until the browser's loop runs
    bool drawn = false;
};

WebGame* page = nullptr;

// The trace's lines wait here as one JSON array and go to the page at the end
// of each step: a frame that writes a hundred lines crosses into JavaScript once.
std::string traceBatch;

void traceLine(std::string_view line) {
    traceBatch.push_back(traceBatch.empty() ? '[' : ',');
    traceBatch.append(line.data(), line.size());
}

void flushTrace() {
    if (traceBatch.empty()) return;
    traceBatch.push_back(']');
    era_push_trace(traceBatch.data(), int(traceBatch.size()));
    traceBatch.clear();
}

int frameRate(const era::Engine& engine) {
    return engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
}

void frame();

// One turn of the loop, whose trace lines then reach the page.
void step() {
    frame();
    flushTrace();
}

void frame() {
    WebGame& g = *page;
    // ---- Input
    g.events = {};
    g.window->poll(g.events);
    double now = g.window->now();
    if (!g.events.visible || !g.events.focused) {
        // A hidden or blurred tab: no game time passes, nothing is heard, and
        // coming back does not jump.
        if (g.audio) g.audio->setPaused(true);
        g.last = now;
        return;
    }
    if (g.audio) g.audio->setPaused(false);
    g.pointer = g.events.pointer;
    g.runtime->engine().canvasView = g.window->canvasView();
    g.bot->step(g.runtime->engine(), g.pointer);

    // ---- Update, then draw what the frame's render step extracted
    g.runtime->step(now - g.last, g.pointer, &g.frame);
    g.last = now;
    g.window->present(g.frame);
    if (!g.drawn) {
        g.drawn = true;
        era_startup_mark("firstFrame");
        era_page_first_frame();
        // Between frames, not inside one: the browser shows the first frame meanwhile.
        emscripten_async_call([](void*) { page->audio->loadEffects(); }, nullptr, 0);
        emscripten_async_call(
            [](void*) {
                page->runtime->setFramesDrawn(true);
                page->runtime->meshShapes();
            },
            nullptr, 0);
    }

    // The game may change its target frame rate; the loop follows it.
    if (int rate = frameRate(g.runtime->engine()); g.loopRate && rate != g.loopRate) {
        g.loopRate = rate;
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1000 / rate);
    }
}

}  // namespace

extern "C" {

// window.eraButtons(): every button a tap would reach now (active, interactable),
// with its centre and size in CSS pixels from the canvas element's top-left.
// Choice buttons carry their piece's year; `year` at the top is the level's era.
EMSCRIPTEN_KEEPALIVE const char* era_buttons_json() {
    static std::string text;
    // Written by hand: a JSON library for one small object would be most of the download.
    auto key = [](const char* k) {
        if (text.back() != '{') text += ',';
        era::appendJsonString(text, k);
        text += ':';
    };
    auto integer = [&](const char* k, long long v) {
        key(k);
        text += std::to_string(v);
    };
    auto number = [&](const char* k, float v) {
        key(k);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", double(v));
        text += std::isfinite(v) ? buf : "null";
    };
    text = "{";
    if (!page || !page->runtime) return (text += "\"buttons\":[]}").c_str();
    integer("frame", (long long)page->runtime->engine().time.frameCount);
    integer("level", game::GamePreferences::GetLevel());
    if (auto* gen = game::LevelGenerator::instance.get(); gen && gen->thisLevel) {
        if (auto* info = gen->thisLevel->GetComponent<game::LevelInfo>(); info) {
            integer("year", info->levelClothe->_year);
        }
    }
    key("buttons");
    text += '[';
    auto* ui = page->runtime->engine().findSystem<era::UISystem>();
    const float unit = page->window->cssPerCanvasUnit();
    static const era::WalkedList<era::Button*> none;
    bool first = true;
    for (era::Button* b : ui ? ui->buttons : none) {
        era::GameObject* o = b->owner();
        if (!o || !o->activeInHierarchy() || !b->interactable || !b->enabled) continue;
        glm::vec2 area = b->size;
        if (area.x <= 0.0f || area.y <= 0.0f) {
            if (auto* image = o->GetComponent<era::Image>()) area = image->size;
        }
        glm::vec3 scale = o->transform.lossyScale();
        glm::vec2 centre = page->window->canvasToCss(era::UISystem::canvasPosition(*o));
        if (!first) text += ',';
        first = false;
        text += '{';
        key("path");
        era::appendJsonString(text, o->path());
        number("x", centre.x);
        number("y", centre.y);
        number("width", area.x * scale.x * unit);
        number("height", area.y * scale.y * unit);
        key("methods");
        text += '[';
        for (const auto& call : b->onClick) {
            if (text.back() != '[') text += ',';
            era::appendJsonString(text, call.method);
        }
        text += ']';
        if (auto* choice = o->GetComponent<game::ButtonEvent>()) integer("year", choice->year);
        text += '}';
    }
    text += "]}";
    return text.c_str();
}

// The upper case the gate and the HUD write, for the browser test to hold the
// shared table of cases against this build: `length` bytes in (any bytes, not
// only UTF-8), the result out; era_upper_case_length() tells its size.
static std::string upperCased;
EMSCRIPTEN_KEEPALIVE const char* era_upper_case(const char* bytes, int length) {
    upperCased = game::upperCase(std::string(bytes, size_t(length > 0 ? length : 0)));
    return upperCased.data();
}
EMSCRIPTEN_KEEPALIVE int era_upper_case_length() { return int(upperCased.size()); }

// The build's exceptions against the fault guard the game relies on: a throw
// inside a guarded step must be caught, logged, and leave the page running.
EMSCRIPTEN_KEEPALIVE int era_fault_probe(int kind) {
    const bool completed = era::guarded(nullptr, "faultProbe", [kind] {
        if (kind == 0) throw std::out_of_range("probe index out of range");
        throw 7;
    });
    return completed ? 0 : 1;
}

}  // extern "C"

int main() {
    era_startup_mark("main");
    page = new WebGame();  // lives as long as the page; the main loop never returns
    WebGame& g = *page;

    // ---- Initialization
    era::trace().openSink([](std::string_view line) { traceLine(line); });
    era::KeyValueStorage& storage = era::browserLocalStorage();
    g.prefs = std::make_unique<era::LocalStoragePreferences>(storage, kStoragePrefix);
    g.analytics = std::make_unique<era::RecordingAnalytics>(
        std::make_unique<era::LocalStorageAnalyticsSink>(storage, kStoragePrefix));
    g.haptics = std::make_unique<era::WebHaptics>();
    // Effects come with the first download, and are decoded once the first frame
    // is up (or at the first cue); each era's music is fetched when its level starts.
    g.audio = std::make_unique<era::WebAudio>(app::assetsDirectory(), "assets/audio/music", false);
    era_startup_mark("audio");

    std::string reason;
    g.window = era::WebWindow::create({}, reason);
    if (!g.window) {
        flushTrace();
        era_page_fail(reason.c_str());
        return 1;
    }
    era_startup_mark("renderer");

    std::string seed = query("seed");
    std::optional<uint64_t> seedValue;
    if (!seed.empty()) seedValue = std::strtoull(seed.c_str(), nullptr, 10);
    g.runtime = std::make_unique<app::Runtime>(
        app::Services{g.prefs.get(), g.analytics.get(), g.haptics.get(), g.audio.get()}, seedValue);
    // The first frame meshes only the shapes it draws; the scene's others
    // (templates, other eras' garments) are meshed right after it.
    g.runtime->setFramesDrawn(false);
    try {
        g.runtime->load(app::mainScenePath());
    } catch (const era::SceneError& e) {
        flushTrace();
        era_page_fail(e.what());
        return 1;
    }
    era_startup_mark("scene");

    std::string policy = query("autoplay");
    g.bot = std::make_unique<app::Autoplay>(policy.empty() ? "none" : policy, "reload",
                                            seed.empty() ? 1 : std::strtoull(seed.c_str(), nullptr, 10));

    // ---- The first frame now, not at the loop's first turn: the browser would
    // show (and without a GPU, read back) the empty canvas in between.
    g.last = g.window->now();
    step();
    // ---- The loop: the browser calls step() at the game's frame rate.
    g.loopRate = frameRate(g.runtime->engine());
    emscripten_set_main_loop(step, g.loopRate, 1);
    return 0;
}
