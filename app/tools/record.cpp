/*
 * Saves a run as lines of JSON and loads it back for replay. Recorder is used as open, then frame
 * per frame, then finish: the first line holds the seed, options, preferences and scene file
 * hashes, later lines hold pointer events and unusual frame times, and the last holds the frame
 * count. After Recording::load, sceneChange tells whether the scene files still match and applyTo
 * restores the options. Writer and reader spell the keys separately, so a key must change in both.
 */
#include "app/tools/record.h"

#include "app/options.h"
#include "game/flow/game_preferences.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <filesystem>
#include <fstream>

namespace app {

using nlohmann::json;

namespace {
// load refuses any other value, so raising this shuts out earlier recordings.
constexpr int kFormat = 1;
// Frames of exactly this length get no "dt" line, so a replay must use this value for frames that
// `deltas` lacks.
constexpr double kFixedFrame = 1.0 / 30.0;

// A file's name relative to the scene's folder: a recording made on one machine
// replays on another that has the same content somewhere else.
std::string besideScene(const std::string& file, const std::string& scene) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::absolute(scene, ec).parent_path();
    // Works on the text of the paths, without following links: beside /a/scenes/main.json,
    // /a/levels/one.json becomes "../levels/one.json".
    fs::path rel = fs::absolute(file, ec).lexically_normal().lexically_relative(base.lexically_normal());
    // The result is empty when no relative path exists, as between two Windows drives; the name is
    // then kept as given.
    return rel.empty() ? file : rel.generic_string();
}

const char* kindName(era::PointerEvent::Kind k) {
    switch (k) {
        case era::PointerEvent::Kind::Down: return "down";
        case era::PointerEvent::Kind::Up: return "up";
        case era::PointerEvent::Kind::Move: return "move";
    }
    return "down";
}
}  // namespace

std::string hashFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An empty result can't equal a recorded 16-digit hash, so sceneChange reports a file it can't
    // open as changed.
    if (!in) return "";
    uint64_t h = 1469598103934665603ull;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and ends the loop; gcount still gives its bytes, so
        // they are hashed.
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            // Without the cast, bytes above 127 would be sign-extended where char is signed, and
            // hashes would differ between platforms.
            h ^= static_cast<unsigned char>(buf[i]);
            h *= 1099511628211ull;
        }
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
    return hex;
}

const std::vector<std::string>& recordedPreferenceKeys() {
    static const std::vector<std::string> keys = {
        game::GamePreferences::level,     game::GamePreferences::levelRetry,
        game::GamePreferences::vibration, game::GamePreferences::sound,
        game::GamePreferences::coins,     game::GamePreferences::choiceLearned};
    return keys;
}

bool Recorder::open(const std::string& path, const Options& o, const std::string& /*scene*/,
                    const std::vector<std::string>& sceneFiles, const std::map<std::string, int32_t>& prefs,
                    std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the recording to " + path;
        return false;
    }
    path_ = path;
    json files = json::array();
    for (const auto& f : sceneFiles) {
        // The first entry must be the scene itself, as names are made relative to its folder.
        // sceneChange does the same, so the names can be matched.
        files.push_back({{"path", besideScene(f, sceneFiles.front())}, {"fnv1a64", hashFile(f)}});
    }
    json header = {{"record", kFormat},
                   {"seed", o.seed ? json(*o.seed) : json(nullptr)},
                   {"scene", o.scene},
                   {"content_root", o.contentRoot},
                   {"files", files},
                   {"prefs", prefs},
                   {"options",
                    {{"autoplay", o.autoplay},
                     {"autoplaySet", o.autoplaySet},
                     {"levels", o.levels},
                     {"levelsSet", o.levelsSet},
                     {"next", o.next},
                     {"maxSeconds", o.maxSeconds},
                     {"frames", o.frames},
                     {"headless", o.headless}}}};
    std::fprintf(file_, "%s\n", header.dump().c_str());
    return true;
}

void Recorder::frame(uint64_t frame, double delta, const std::vector<era::PointerEvent>& pointer) {
    if (!file_) return;
    // 17 significant digits bring a double back exactly, and 9 do so for a float. The delta needs
    // its own line because load reads nothing else from a line with "dt".
    if (delta != kFixedFrame) std::fprintf(file_, "{\"frame\":%" PRIu64 ",\"dt\":%.17g}\n", frame, delta);
    for (const auto& e : pointer) {
        std::fprintf(file_, "{\"frame\":%" PRIu64 ",\"kind\":\"%s\",\"x\":%.9g,\"y\":%.9g,\"finger\":%d}\n", frame,
                     kindName(e.kind), e.canvas.x, e.canvas.y, e.finger);
    }
}

bool Recorder::finish(uint64_t frames, std::string& error) {
    if (!file_) return true;
    std::fprintf(file_, "{\"end\":%" PRIu64 "}\n", frames);
    bool ok = std::ferror(file_) == 0;
    // fclose comes first in the condition so that it runs even after a write error; it also
    // flushes, so a full disk may show up only here.
    ok = std::fclose(file_) == 0 && ok;
    // Keeps the destructor from closing the file again and turns later frame calls into no-ops.
    file_ = nullptr;
    if (!ok) error = "the recording " + path_ + " could not be written in full";
    return ok;
}

Recorder::~Recorder() {
    // Without finish there is no "end" line, and load treats the recording as cut short.
    if (file_) std::fclose(file_);
}

bool Recording::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    // Bad JSON, a missing key or a wrong type throws, and the catch turns it into an error with
    // the line number. Fields read before that stay filled, so discard the object when load fails.
    try {
        while (std::getline(in, line)) {
            ++number;
            if (line.empty()) continue;
            json j = json::parse(line);
            if (number == 1) {
                if (!j.is_object() || j.value("record", 0) != kFormat) {
                    error = "line 1: not a recording of this game (no \"record\": 1)";
                    return false;
                }
                // A null seed means the run had none, and `seed` is left untouched.
                if (!j["seed"].is_null()) seed = j["seed"].get<uint64_t>();
                scene = j.at("scene").get<std::string>();
                contentRoot = j.value("content_root", std::string());
                for (const auto& f : j.at("files")) files.emplace_back(f.at("path"), f.at("fnv1a64"));
                for (auto it = j["prefs"].begin(); it != j["prefs"].end(); ++it) prefs[it.key()] = it.value();
                const json& o = j.at("options");
                autoplay = o.at("autoplay");
                autoplaySet = o.at("autoplaySet");
                levels = o.at("levels");
                levelsSet = o.at("levelsSet");
                next = o.at("next");
                maxSeconds = o.at("maxSeconds");
                optionFrames = o.at("frames");
                headless = o.at("headless");
                continue;
            }
            // Tested before "frame" is read, because the end line has no such key and at() would
            // throw.
            if (j.contains("end")) {
                frames = j["end"].get<uint64_t>();
                finished = true;
                continue;
            }
            uint64_t f = j.at("frame").get<uint64_t>();
            if (j.contains("dt")) {
                deltas[f] = j["dt"].get<double>();
                continue;
            }
            era::PointerEvent e;
            std::string kind = j.at("kind");
            e.kind = kind == "up" ? era::PointerEvent::Kind::Up
                                  : kind == "move" ? era::PointerEvent::Kind::Move : era::PointerEvent::Kind::Down;
            e.canvas = {j.at("x").get<float>(), j.at("y").get<float>()};
            e.finger = j.value("finger", 0);
            // Events of one frame keep the order in which they were recorded.
            pointer[f].push_back(e);
        }
    } catch (const std::exception& e) {
        error = "line " + std::to_string(number) + ": " + e.what();
        return false;
    }
    if (number == 0) {
        error = "empty file";
        return false;
    }
    if (!finished) {
        // A run killed part-way: play what was recorded.
        frames = pointer.empty() ? 0 : pointer.rbegin()->first + 1;
    }
    return true;
}

std::string Recording::sceneChange(const std::vector<std::string>& builtFiles) const {
    if (builtFiles.empty()) return "no scene file";
    std::map<std::string, std::string> now;  // name beside the scene -> path here
    for (const auto& f : builtFiles) now[besideScene(f, builtFiles.front())] = f;
    for (const auto& [name, hash] : files) {
        auto it = now.find(name);
        if (it == now.end()) return "it no longer includes " + name;
        std::string h = hashFile(it->second);
        if (h != hash) return it->second + " has changed since the recording (recorded " + hash + ", now " + h + ")";
    }
    // Every recorded name was found above, so a different count points to added files. If the
    // recording merely lists a name twice, the loop finds nothing and the result stays empty.
    if (now.size() != files.size()) {
        for (const auto& [name, path] : now) {
            bool known = false;
            for (const auto& f : files) known = known || f.first == name;
            if (!known) return "it now includes " + path + ", which the recording did not";
        }
    }
    return "";
}

void Recording::applyTo(Options& o) const {
    o.seed = seed;
    o.scene = scene;
    // A content root already set in the options wins over the recorded one, so the content may
    // live elsewhere. `headless` isn't copied, which leaves that choice to the replaying run.
    if (o.contentRoot.empty()) o.contentRoot = contentRoot;
    o.autoplay = autoplay;
    o.autoplaySet = autoplaySet;
    o.levels = levels;
    o.levelsSet = levelsSet;
    o.next = next;
    o.maxSeconds = maxSeconds;
    o.frames = optionFrames;
}

}  // namespace app
