/*
 * Connects a component to its object's transform and to the engine's scheduler. Names are looked
 * up in the component's method table, and an unknown one throws before anything is scheduled.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace era {

// The owner is not carried over, because a copy is attached to an object of its own.
Component::Component(const Component& other) : Object(other), enabled(other.enabled) {}

Transform& Component::transform() const {
    if (!owner_) throw MissingReference("transform");
    return owner_->transform;
}

void Component::StartCoroutine(std::string_view name) {
    const auto& routines = methodTable().routines;
    auto it = routines.find(name);
    if (it == routines.end()) {
        throw std::invalid_argument(std::string(typeName()) + " has no routine \"" + std::string(name) + "\"");
    }
    Engine& e = engine();
    e.scheduler.start(*this, it->second(*this), name, e.time.time, e.stepFrame());
}

void Component::StartCoroutine(Routine routine, std::string_view name) {
    Engine& e = engine();
    e.scheduler.start(*this, std::move(routine), name, e.time.time, e.stepFrame());
}

void Component::StopCoroutine(std::string_view name) { engine().scheduler.stop(*this, name); }

void Component::Invoke(std::string_view name, float delay) {
    const auto& methods = methodTable().methods;
    auto it = methods.find(name);
    if (it == methods.end()) {
        throw std::invalid_argument(std::string(typeName()) + " has no method \"" + std::string(name) + "\"");
    }
    Engine& e = engine();
    // The delay counts from the current game time: 0.5 at time 10 is due at 10.5.
    e.scheduler.invoke(*this, name, it->second, e.time.time + static_cast<double>(delay));
}

}  // namespace era
