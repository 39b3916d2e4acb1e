// scene_builder.h - turns a scene file into objects, all or nothing.
//
// A scene file (docs/scene-format.md) names the scene, lists its objects and its
// templates, and may include template files. Building first creates every object
// and component and resolves every reference; only when all of that succeeded
// does the engine take the objects over, so a bad file leaves nothing half-built.
#pragma once

#include "engine/core/game_object.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"

#include <memory>
#include <string>
#include <vector>

namespace era {

struct BuiltScene {
    std::string name;
    std::vector<std::unique_ptr<GameObject>> objects;  // every object, parents before children
    std::vector<GameObject*> roots;
    std::vector<GameObject*> templateRoots;
    std::vector<std::string> files;  // every file the build read, the scene's own first
};

// The files of the last build made with a cache stay parsed in it, so building
// them again (a scene reload) skips parsing a file whose text has not changed.
// Each Engine owns one (Engine::sceneFiles); a build given none parses every file.
class SceneFileCache {
public:
    SceneFileCache();
    ~SceneFileCache();
    SceneFileCache(const SceneFileCache&) = delete;
    SceneFileCache& operator=(const SceneFileCache&) = delete;
    // Forgets every parsed file: the next build parses them all.
    void forget();

    struct Files;  // scene_builder.cpp
    Files& files() { return *files_; }

private:
    std::unique_ptr<Files> files_;
};

// Throws SceneError naming the file and the place in it.
BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry,
                          SceneFileCache* cache = nullptr);
BuiltScene buildSceneText(const std::string& text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir = ".",
                          SceneFileCache* cache = nullptr);

}  // namespace era
