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

// Throws SceneError naming the file and the place in it.
BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry);
BuiltScene buildSceneText(const std::string& text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir = ".");

// Hands a build to `engine`, replacing the scene that runs (Engine::adoptScene).
void loadBuiltScene(Engine& engine, BuiltScene built, const std::string& path);

// The files of the last build stay parsed, so building them again (a scene
// reload) skips parsing a file whose text has not changed. This forgets them.
void forgetParsedSceneFiles();

}  // namespace era
