// peers_load.cpp - our scene load against simdjson's DOM parse of the same bytes.
//
// SCALE 1 is the main scene as shipped (the scene file and the level files it
// includes); SCALE 10 is one document made in memory with ten times its
// objects and templates (roots renamed so their paths stay unique). Ours is a
// first load: the files come from memory, are parsed and built into objects
// with every engine and game component registered, references resolved.
// Each iteration of ours also times the peer on the same bytes, interleaved,
// so `vs_peer` compares the two under the same machine load.
#include "app/runtime.h"
#include "bench/alloc_counter.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"

#include <functional>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const era::ComponentRegistry& registry() {
    static const app::Runtime runtime;
    return runtime.registry();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Files served from memory by the path the loader asks for.
class MemoryFiles final : public era::SceneFiles {
public:
    std::map<std::string, std::string> files;
    bool read(const std::string& path, size_t, std::string& text, std::string& why) const override {
        why.clear();
        auto it = files.find(fs::path(path).lexically_normal().string());
        if (it == files.end()) return false;
        text = it->second;
        return true;
    }
    bool staysInside(const std::string&, const std::string&, const std::string&) const override { return true; }
};

// One load's input: the main file's text and name, and the files it includes.
struct Workload {
    std::string mainName, baseDir;
    std::string mainText;
    MemoryFiles includes;
    size_t objects = 0;  // objects and templates, children included
    size_t bytes = 0;
};

size_t countObjects(const nlohmann::json& list) {
    size_t n = 0;
    for (const auto& o : list) {
        ++n;
        if (auto c = o.find("children"); c != o.end()) n += countObjects(*c);
    }
    return n;
}

Workload mainScene() {
    const fs::path assets = fs::path(ERA_SOURCE_DIR) / "assets";
    Workload w;
    w.baseDir = (assets / "scenes").string();
    w.mainName = (assets / "scenes" / "main.scene.json").string();
    w.mainText = readFile(w.mainName);
    const nlohmann::json doc = nlohmann::json::parse(w.mainText);
    w.objects = countObjects(doc.value("objects", nlohmann::json::array()));
    for (const auto& inc : doc.at("include")) {
        const std::string path = (fs::path(w.baseDir) / inc.get<std::string>()).lexically_normal().string();
        std::string text = readFile(path);
        w.objects += countObjects(nlohmann::json::parse(text).value("templates", nlohmann::json::array()));
        w.includes.files[path] = std::move(text);
    }
    w.bytes = w.mainText.size();
    for (const auto& [path, text] : w.includes.files) w.bytes += text.size();
    return w;
}

// The main scene's objects and all its templates in one document, `scale` times over.
Workload scaled(const Workload& one, int scale) {
    nlohmann::json main = nlohmann::json::parse(one.mainText);
    nlohmann::json templates = nlohmann::json::array();
    for (const auto& [path, text] : one.includes.files) {
        const nlohmann::json file = nlohmann::json::parse(text);
        for (const auto& t : file.at("templates")) templates.push_back(t);
    }
    nlohmann::json out = {{"scene", main.at("scene")},
                          {"objects", nlohmann::json::array()},
                          {"templates", nlohmann::json::array()}};
    // Shape names are unique in a build: each copy defines and draws its own.
    std::function<void(nlohmann::json&, const std::string&)> renameShapes = [&](nlohmann::json& j,
                                                                                 const std::string& suffix) {
        if (j.is_object()) {
            if (auto s = j.find("shape"); s != j.end() && s->is_string()) *s = s->get<std::string>() + suffix;
            if (j.value("type", "") == "ShapeLibrary")
                for (auto& shape : j["shapes"]) shape["name"] = shape["name"].get<std::string>() + suffix;
            for (auto& [key, value] : j.items()) renameShapes(value, suffix);
        } else if (j.is_array()) {
            for (auto& value : j) renameShapes(value, suffix);
        }
    };
    for (int copy = 0; copy < scale; ++copy) {
        const std::string suffix = copy ? " " + std::to_string(copy) : "";
        for (auto o : main.at("objects")) {
            o["name"] = o["name"].get<std::string>() + suffix;
            if (copy) renameShapes(o, suffix);
            out["objects"].push_back(std::move(o));
        }
        for (auto t : templates) {
            t["name"] = t["name"].get<std::string>() + suffix;
            if (copy) renameShapes(t, suffix);
            out["templates"].push_back(std::move(t));
        }
    }
    Workload w;
    w.baseDir = one.baseDir;
    w.mainName = one.mainName;
    w.mainText = out.dump();  // compact, as the shipped files are, and within the loader's file limit
    w.objects = one.objects * size_t(scale);
    w.bytes = w.mainText.size();
    return w;
}

const Workload& workload(int scale) {
    static const Workload one = mainScene();
    static const Workload ten = scaled(one, 10);
    return scale == 1 ? one : ten;
}

// The peer: simdjson's DOM parse of every file of the workload.
void peerParse(simdjson::dom::parser& parser, const Workload& w) {
    auto parseOne = [&](const std::string& text) {
        simdjson::dom::element doc;
        if (parser.parse(text).get(doc) != simdjson::SUCCESS) throw std::runtime_error("simdjson refused the scene");
        benchmark::DoNotOptimize(doc);
    };
    parseOne(w.mainText);
    for (const auto& [path, text] : w.includes.files) parseOne(text);
}

era::BuiltScene ours(const Workload& w) {
    era::SceneSource source;
    source.contentRoot = fs::path(w.baseDir).parent_path().string();
    source.files = &w.includes;
    return era::buildSceneText(w.mainText, w.mainName, registry(), w.baseDir, source);
}

void BM_Load_Ours(benchmark::State& state) {
    const Workload& w = workload(int(state.range(0)));
    simdjson::dom::parser parser;
    double oursSeconds = 0, peerSeconds = 0;
    uint64_t allocations = 0;
    size_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto peerStart = Clock::now();
        peerParse(parser, w);
        peerSeconds += std::chrono::duration<double>(Clock::now() - peerStart).count();
        state.ResumeTiming();
        const auto start = Clock::now();
        const bench::AllocCount before = bench::allocations();
        era::BuiltScene scene = ours(w);
        const bench::AllocCount after = bench::allocations();
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        allocations += after.count - before.count;
        built = scene.objects.size();
        { era::BuiltScene gone = std::move(scene); }
        state.ResumeTiming();
    }
    if (built != w.objects) state.SkipWithError("the build made a different number of objects than the files hold");
    state.counters["objects"] = double(built);
    state.counters["vs_peer"] = peerSeconds / oursSeconds;
    state.counters["allocs/object"] = double(allocations) / double(state.iterations()) / double(built);
    state.SetBytesProcessed(int64_t(w.bytes) * state.iterations());
}

void BM_Load_SimdjsonParse(benchmark::State& state) {
    const Workload& w = workload(int(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) peerParse(parser, w);
    state.SetBytesProcessed(int64_t(w.bytes) * state.iterations());
}

}  // namespace

BENCHMARK(BM_Load_Ours)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_SimdjsonParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
