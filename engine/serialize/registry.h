// registry.h - component types by name, for scene files.
//
// Adding a component type: write its class with ERA_COMPONENT and visit(), then
// add it to a registry (registerEngineComponents for engine types, the game's
// own registration for game types). Nothing else.
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace era {

class ComponentRegistry {
public:
    template <class T>
    void add() {
        factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
    }
    std::unique_ptr<Component> create(const std::string& type) const {
        auto it = factories_.find(type);
        return it == factories_.end() ? nullptr : it->second();
    }
    bool has(const std::string& type) const { return factories_.count(type) != 0; }

private:
    std::map<std::string, std::function<std::unique_ptr<Component>()>> factories_;
};

}  // namespace era
