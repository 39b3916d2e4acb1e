// scene_fuzzer.cpp - libFuzzer target: arbitrary bytes through the scene loader.
//
// Whatever the bytes, building must either succeed or throw a SceneError that
// names the place. Any other exception, a crash, a hang or a sanitizer report
// is a finding; scripts/fuzz.sh runs it, and each finding is kept under
// tests/fixtures/fuzz/ where the reliability tests replay it.
//
// The input is a scene in the game's scene folder, with the assets folder as
// its content root, so the main scene of the seed corpus builds in full and
// mutations of it reach the level files. Those are read from disk once and
// then served from memory, with stamps that never change, through a parse
// cache as a running game keeps one: reading and parsing the eight level files
// again for every input cost more than building most inputs. Every input is
// still parsed, and every object it reaches, the levels' templates included,
// built afresh; the input's own document is never kept in the cache.
#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Every engine and game component, registered as the game registers them.
const era::ComponentRegistry& registry() {
    static const app::Runtime runtime;
    return runtime.registry();
}

// Every file under the assets folder, read once, by the path the loader asks for.
class MemoryFiles final : public era::SceneFiles {
public:
    explicit MemoryFiles(const fs::path& root) {
        std::string why;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = entry.path().lexically_normal().string();
            era::diskSceneFiles().read(path, era::SceneLimits::kMaxFileBytes, files_[path], why);
        }
    }
    bool read(const std::string& path, size_t maxBytes, std::string& text,
              std::string& why) const override {
        why.clear();
        auto it = files_.find(fs::path(path).lexically_normal().string());
        if (it == files_.end()) return false;
        if (it->second.size() > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        text = it->second;
        return true;
    }
    // The served files never change: a stamp that stays, old enough to trust.
    bool stamp(const std::string& path, era::SceneFileStamp& out) const override {
        auto it = files_.find(fs::path(path).lexically_normal().string());
        if (it == files_.end()) return false;
        out = era::SceneFileStamp{};
        out.size = it->second.size();
        out.inode = uint64_t(std::distance(files_.begin(), it)) + 1;
        out.racy = false;
        return true;
    }
    // Only the assets are served, and they hold no links.
    bool staysInside(const std::string&, const std::string&, const std::string&) const override { return true; }

private:
    std::map<std::string, std::string> files_;
};

const era::SceneSource& source() {
    static const MemoryFiles files(ERA_FUZZ_ASSETS_DIR);
    static era::SceneFileCache cache;
    static const era::SceneSource s = [] {
        era::SceneSource out;
        out.contentRoot = ERA_FUZZ_ASSETS_DIR;
        out.files = &files;
        out.cache = &cache;
        return out;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Each input is a run of its own: the loader's warnings about it (kept once
    // per run) are neither printed nor kept for the next millions of inputs.
    era::log().setQuiet(true);
    era::log().reset();
    try {
        era::BuiltScene scene = era::buildSceneText(std::move(text), "fuzz.scene.json", registry(),
                                                    ERA_FUZZ_ASSETS_DIR "/scenes", source());
    } catch (const era::SceneError&) {
        // The loader's one way of saying no.
    }
    return 0;
}
