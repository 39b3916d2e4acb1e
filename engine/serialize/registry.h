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
#include <string_view>
#include <unordered_map>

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
                                    [](JsonFieldReader& r, Component& c) { static_cast<T&>(c).visit(r); },
                                    T::kTypeName};
    }
    std::unique_ptr<Component> create(std::string_view type) const {
        auto it = types_.find(type);
        return it == types_.end() ? nullptr : it->second.create();
    }
    bool has(std::string_view type) const { return types_.find(type) != types_.end(); }

    // Reads `c`'s fields from `object` (its "type" key aside); `c` was made by create().
    void readFields(JsonFieldReader& reader, const JsonValue& object, const std::string& pointer,
                    Component& c) const {
        readFields(reader, object, pointer, c, types_.find(std::string_view(c.typeName()))->second);
    }

    // A type found once, for a loader that makes a component and reads it.
    struct Type {
        std::unique_ptr<Component> (*create)();
        void (*read)(JsonFieldReader&, Component&);
        std::string_view name;  // the type's own name, a literal
    };
    const Type* type(std::string_view name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : &it->second;
    }
    void readFields(JsonFieldReader& reader, const JsonValue& object, const std::string& pointer, Component& c,
                    const Type& type) const {
        reader.readWith(object, pointer, [&] { type.read(reader, c); }, {"type"});
    }

private:
    // Looked up once per component of every load: hashed, by string_view.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, Type, NameHash, std::equal_to<>> types_;
};

}  // namespace era
