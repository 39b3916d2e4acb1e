// registry.h - component types by name, for scene files.
//
// Adding a component type: write its class with ERA_COMPONENT and visit(), then
// add it to a registry (registerEngineComponents for engine types, the game's
// own registration for game types), in a .cpp. Nothing else. add<T>() is where
// a type's visit() meets the scene reader, so only the registering file sees JSON.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/serialize/fields.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace era {

// The types a scene file may name; it also builds scene files into an engine.
class ComponentRegistry : public SceneLoader {
public:
    // buildSceneFile, then Engine::adoptScene (scene_builder.cpp).
    void loadScene(Engine& engine, const std::string& path) const override;

    template <class T>
    void add() {
        // Built now, not at the first call by name in some frame.
        (void)detail::methodTableOf<T>();
        types_[T::kTypeName] = Type{[] { return std::unique_ptr<Component>(std::make_unique<T>()); },
                                    [](JsonFieldReader& r, Component& c) { static_cast<T&>(c).visit(r); }};
    }
    std::unique_ptr<Component> create(const std::string& type) const {
        auto it = types_.find(type);
        return it == types_.end() ? nullptr : it->second.create();
    }
    bool has(const std::string& type) const { return types_.count(type) != 0; }

    // Reads `c`'s fields from `object` (its "type" key aside); `c` was made by create().
    void readFields(JsonFieldReader& reader, const nlohmann::json& object, const std::string& pointer,
                    Component& c) const {
        auto read = types_.at(c.typeName()).read;
        reader.readWith(object, pointer, [&] { read(reader, c); }, {"type"});
    }

private:
    struct Type {
        std::unique_ptr<Component> (*create)();
        void (*read)(JsonFieldReader&, Component&);
    };
    std::map<std::string, Type> types_;
};

}  // namespace era
