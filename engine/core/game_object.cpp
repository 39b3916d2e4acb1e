#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/platform/trace.h"

namespace era {

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children are owned by the engine's object list, not by their parent.
    components_.clear();
}

bool GameObject::computeActiveInHierarchy() const {
    const Transform* parent = transform.parent();
    // The parent's answer is remembered too, so siblings share one walk.
    activeInHierarchy_ = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    activeEpoch_ = detail::hierarchyEpoch;
    return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    detail::hierarchyChanged();
    if (!world || isTemplate) return;
    if (trace().on()) trace().event("active").str("object", path()).boolean("active", active);
    world->activationChanged(*this, wasActive);
}

std::string GameObject::path() const {
    std::string p = name;
    for (const Transform* t = transform.parent(); t; t = t->parent()) {
        p = t->gameObject().name + "/" + p;
    }
    return p;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component& c = *component;
    components_.push_back(std::move(component));
    if (world && !isTemplate) world->componentAttached(c);
}

}  // namespace era
