// game_object.h - a scene object: a name, a tag, an active flag, a transform and components.
//
// Active in hierarchy means the object and all its ancestors are active; only
// such objects receive frame steps, contacts and drawing. Operations that walk a
// hierarchy (GetComponentsInChildren) visit only objects active at that moment,
// unless told to include inactive ones.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace era {

class Engine;

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;
    std::string tag;
    Transform transform{this};

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const {
        if (hierarchyEpoch && activeEpoch_ == *hierarchyEpoch) return activeInHierarchy_;
        return computeActiveInHierarchy();
    }
    // Activation changes are traced; activating may wake components (Awake/Start).
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }

    // "Canvas/Panel Top/Button 2": the names from the root down.
    std::string path() const;

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = componentCast<T>(c.get())) return t;
        }
        return nullptr;
    }
    // Like GetComponent, but a missing component throws MissingReference.
    template <class T>
    T& RequireComponent(const char* what = nullptr) const {
        T* t = GetComponent<T>();
        if (!t) throw MissingReference(what ? what : T::kTypeName);
        return *t;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_) return;
        for (const auto& c : components_) {
            if (auto* t = componentCast<T>(c.get())) out.push_back(t);
        }
        for (Transform* child : transform.children()) {
            child->gameObject().GetComponentsInChildren(out, includeInactive);
        }
    }
    // The same walk without a list: `f(T&)` for each, in the same order. For a
    // frame's work, which must not allocate; `f` must not change the hierarchy.
    template <class T, class F>
    void ForEachComponentInChildren(F&& f, bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_) return;
        for (const auto& c : components_) {
            if (auto* t = componentCast<T>(c.get())) f(*t);
        }
        for (Transform* child : transform.children()) {
            child->gameObject().ForEachComponentInChildren<T>(f, includeInactive);
        }
    }
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    void attach(std::unique_ptr<Component> component);
    void reserveComponents(size_t n) { components_.reserve(n); }  // a loader that knows how many
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Engine bookkeeping.
    Engine* world = nullptr;          // the engine running it; nullptr while being built
    // The engine's hierarchy epoch (set with world): it moves on whenever an active
    // flag or a parent changes in that engine, so a remembered activeInHierarchy
    // is good while it stays the same. Objects outside an engine remember nothing.
    uint64_t* hierarchyEpoch = nullptr;
    bool isTemplate = false;          // part of a template: never runs, never drawn
    bool dontDestroyOnLoad = false;   // survives scene loads (roots only)
    bool pendingDestroy = false;
    uint64_t creationIndex = 0;

    void setActiveSilently(bool active) {
        activeSelf_ = active;
        hierarchyChanged();
    }
    void hierarchyChanged() const {
        if (hierarchyEpoch) ++*hierarchyEpoch;
    }

private:
    bool computeActiveInHierarchy() const;

    bool activeSelf_ = true;
    // activeInHierarchy as of epoch activeEpoch_: every frame step and
    // contact asks it, and the walk to the root would otherwise run each time.
    mutable bool activeInHierarchy_ = false;
    mutable uint64_t activeEpoch_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

// The object at "A/B/C" below `roots` (names from the root down; the first
// match at each level wins), or nullptr. Roots waiting to be destroyed are skipped.
GameObject* findByPath(const std::vector<GameObject*>& roots, std::string_view path);

}  // namespace era
