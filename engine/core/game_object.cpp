/*
 * Keeps an object's active state, holds its components, and converts between objects and
 * slash-separated paths. The hierarchy answer is cached per object and stamped with the engine's
 * epoch; a flag change advances that counter, so every cached answer in the engine goes stale at
 * once. The engine hears of activations and new components only when the object has a world and is
 * not a template.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/trace.h"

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
    activeEpoch_ = hierarchyEpoch ? *hierarchyEpoch : 0;
    return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // Taken before the flag flips, because afterwards the old hierarchy state can no longer be
    // computed.
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    // Must precede activationChanged, or activeInHierarchy() would still return the cached old
    // answer there.
    hierarchyChanged();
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
    // The owner is set before the engine is told, so its handling can already reach the object.
    component->owner_ = this;
    Component& c = *component;
    components_.push_back(std::move(component));
    if (world && !isTemplate) world->componentAttached(c);
}

namespace {

// name == part, the last bytes compared first: siblings are often numbered
// ("Tile 1", "Tile 2"), with one length and one beginning.
bool sameName(const std::string& name, std::string_view part) {
    return name.size() == part.size() && (part.empty() || name.back() == part.back()) && name == part;
}

}  // namespace

GameObject* findByPath(const std::vector<GameObject*>& roots, std::string_view path) {
    GameObject* current = nullptr;
    size_t start = 0;
    // With <=, an empty last part is still looked up: "A" ends after one pass (start 2, size 1),
    // while "A/" goes on to seek a child with an empty name.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        GameObject* next = nullptr;
        if (!current) {
            for (GameObject* r : roots) {
                if (!r->pendingDestroy && sameName(r->name, part)) {
                    next = r;
                    break;
                }
            }
        } else {
            for (Transform* c : current->transform.children()) {
                if (sameName(c->gameObject().name, part)) {
                    next = &c->gameObject();
                    break;
                }
            }
        }
        if (!next) return nullptr;
        current = next;
        start = end + 1;
    }
    return current;
}

}  // namespace era
