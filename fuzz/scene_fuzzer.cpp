// scene_fuzzer.cpp - libFuzzer target: arbitrary bytes through the scene loader.
//
// Whatever the bytes, building must either succeed or throw a SceneError that
// names the place. Any other exception, a crash, a hang or a sanitizer report
// is a finding; scripts/fuzz.sh runs it, and each finding is kept under
// tests/fixtures/fuzz/ where the reliability tests replay it.
//
// Includes resolve against the game's scene folder, so the main scene of the
// seed corpus builds in full and mutations of it reach the level files.
#include "engine/standard/standard.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"
#include "game/register.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const era::ComponentRegistry& registry() {
    static const era::ComponentRegistry all = [] {
        era::ComponentRegistry r;
        era::registerEngineComponents(r);
        game::registerGameComponents(r);
        return r;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        era::BuiltScene scene =
            era::buildSceneText(text, "fuzz.scene.json", registry(), ERA_FUZZ_INCLUDE_DIR);
    } catch (const era::SceneError&) {
        // The loader's one way of saying no.
    }
    return 0;
}
