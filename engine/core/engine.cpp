#include "engine/core/engine.h"

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <algorithm>
#include <unordered_map>

namespace era {

namespace {

// Per thread: an engine runs on the thread that made it, and two runtimes on two
// threads never see each other's.
thread_local Engine* gCurrent = nullptr;

bool runOrder(const Component* a, const Component* b) {
    int oa = a->executionOrder(), ob = b->executionOrder();
    if (oa != ob) return oa < ob;
    return a->creationIndex < b->creationIndex;
}

}  // namespace

Engine* Engine::current() { return gCurrent; }

Engine& engine() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

Engine::Engine(const SceneLoader& scenes) : scenes_(scenes) {
    previous_ = gCurrent;
    gCurrent = this;
}

Engine::~Engine() {
    quitting_ = true;
    for (auto& s : systems_) s->sceneUnloading();
    scheduler.clear();
    for (auto& o : objects_) {
        if (o->isTemplate) continue;
        for (const auto& c : o->components()) c->onLeaveScene();
    }
    roots_.clear();
    templateRoots_.clear();
    pendingStart_.clear();
    updateList_.clear();
    retired_.clear();
    objects_.clear();
    systems_.clear();
    gCurrent = previous_;
}

System& Engine::addSystem(std::unique_ptr<System> system) {
    systems_.push_back(std::move(system));
    return *systems_.back();
}

// ---- Scenes -----------------------------------------------------------------

void Engine::loadSceneFile(const std::string& path) {
    scenes_.loadScene(*this, path);  // throws before anything changes
}

void Engine::adoptScene(const std::string& name, const std::string& path,
                        std::vector<std::unique_ptr<GameObject>>& objects,
                        std::vector<GameObject*>& roots, std::vector<GameObject*>& templates) {
    unloadScene();
    scenePath_ = path;
    sceneName_ = name;
    ++sceneLoads_;
    if (trace().on()) trace().event("scene").str("name", sceneName_);
    adoptObjects(objects, roots, templates);
    grew_ = true;
    if (!inFrame_) reserveForScene();  // else at the end of the frame, with no walk under way
}

void Engine::reserveForScene() {
    grew_ = false;
    size_t components = 0;
    for (const auto& o : objects_) components += o->components().size();
    updateList_.reserve(components);
    sortScratch_.reserve(components);
    pendingStart_.reserve(components);
    pendingDestroy_.reserve(objects_.size());
    doomed_.reserve(objects_.size());
    retired_.reserve(objects_.size());
    for (auto& s : systems_) s->reserve();
}

void Engine::LoadScene(const std::string& name) { pendingLoad_ = name; }

void Engine::unloadScene() {
    for (auto& s : systems_) s->sceneUnloading();
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_) {
        if (!r->dontDestroyOnLoad) doomed.push_back(r);
    }
    for (GameObject* t : templateRoots_) doomed.push_back(t);
    for (GameObject* o : doomed) o->pendingDestroy = true;
    processDestroys();
}

void Engine::adoptObjects(std::vector<std::unique_ptr<GameObject>>& built,
                          std::vector<GameObject*>& roots, std::vector<GameObject*>& templates) {
    std::vector<GameObject*> fresh;
    fresh.reserve(built.size());
    for (auto& o : built) {
        o->world = this;
        o->hierarchyEpoch = &hierarchyEpoch_;
        o->creationIndex = nextCreationIndex_++;
        for (const auto& c : o->components()) c->creationIndex = nextCreationIndex_++;
        fresh.push_back(o.get());
        objects_.push_back(std::move(o));
    }
    built.clear();
    roots_.insert(roots_.end(), roots.begin(), roots.end());
    templateRoots_.insert(templateRoots_.end(), templates.begin(), templates.end());
    for (GameObject* o : fresh) {
        if (o->isTemplate) continue;
        for (const auto& c : o->components()) c->onEnterScene();
    }
    updateListDirty_ = true;
    // Awake every active component, in execution order, then creation order.
    std::vector<Component*> toWake;
    for (GameObject* o : fresh) {
        if (o->isTemplate || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) toWake.push_back(c.get());
    }
    std::stable_sort(toWake.begin(), toWake.end(), runOrder);
    for (Component* c : toWake) {
        if (!c->awoken) awakeComponent(*c);
    }
}

// ---- Objects ----------------------------------------------------------------

GameObject& Engine::createObject(const std::string& name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(name);
    GameObject& o = *owned;
    o.world = this;
    o.hierarchyEpoch = &hierarchyEpoch_;
    o.creationIndex = nextCreationIndex_++;
    objects_.push_back(std::move(owned));
    if (parent) {
        o.transform.SetParent(&parent->transform, false);
        o.isTemplate = parent->isTemplate;
    } else {
        roots_.push_back(&o);
    }
    return o;
}

GameObject& Engine::instantiate(const GameObject& original, GameObject* parent) {
    return instantiate(original, original.transform.position(), original.transform.rotation(), parent);
}

GameObject& Engine::instantiate(const GameObject& original, const glm::vec3& position,
                                const glm::quat& rotation, GameObject* parent) {
    grew_ = true;
    CopyFixup::Map map;
    std::vector<GameObject*> copies;
    std::vector<Component*> copiedComponents;
    // Copy the hierarchy, parents before children.
    auto copyTree = [&](auto& self, const GameObject& src, GameObject* copyParent) -> GameObject& {
        auto owned = std::make_unique<GameObject>(src.name);
        GameObject& o = *owned;
        o.tag = src.tag;
        o.setActiveSilently(src.activeSelf());
        o.transform.localPosition = src.transform.localPosition;
        o.transform.localRotation = src.transform.localRotation;
        o.transform.localScale = src.transform.localScale;
        o.world = this;
        o.hierarchyEpoch = &hierarchyEpoch_;
        o.creationIndex = nextCreationIndex_++;
        objects_.push_back(std::move(owned));
        if (copyParent) o.transform.SetParent(&copyParent->transform, false);
        map[&src] = &o;
        copies.push_back(&o);
        for (const auto& c : src.components()) {
            std::unique_ptr<Component> clone = c->clone();
            clone->awoken = false;
            clone->started = false;
            clone->creationIndex = nextCreationIndex_++;
            map[c.get()] = clone.get();
            copiedComponents.push_back(clone.get());
            // Attached without engine hooks; they run once the whole copy is wired.
            Engine* w = o.world;
            o.world = nullptr;
            o.attach(std::move(clone));
            o.world = w;
        }
        for (Transform* child : src.transform.children()) self(self, child->gameObject(), &o);
        return o;
    };
    GameObject& root = copyTree(copyTree, original, nullptr);
    CopyFixup fixup(map);
    for (Component* c : copiedComponents) c->fixupFields(fixup);

    if (parent) {
        root.transform.SetParent(&parent->transform, false);
    } else {
        roots_.push_back(&root);
    }
    root.transform.setPosition(position);
    root.transform.setRotation(rotation);
    for (Component* c : copiedComponents) c->onEnterScene();
    updateListDirty_ = true;
    awakeHierarchy(root);
    return root;
}

void Engine::destroy(GameObject& object) {
    if (object.pendingDestroy) return;
    object.pendingDestroy = true;
    pendingDestroy_.push_back(&object);
}

void Engine::dontDestroyOnLoad(GameObject& object) {
    if (object.transform.parent()) object.transform.SetParent(nullptr, true);  // now a root
    object.dontDestroyOnLoad = true;
}

void Engine::parentChanged(GameObject& object) {
    // A root given a parent would otherwise still be found, walked and unloaded
    // as a root; a child set free would be none of these, and outlive its scene.
    if (object.pendingDestroy) return;  // being taken apart at the end of the frame
    auto& list = object.isTemplate ? templateRoots_ : roots_;
    auto at = std::find(list.begin(), list.end(), &object);
    bool listed = at != list.end();
    if (object.transform.parent() && listed) {
        list.erase(at);
    } else if (!object.transform.parent() && !listed) {
        list.push_back(&object);
    }
}

GameObject* Engine::find(const std::string& path) const {
    if (GameObject* o = findByPath(roots_, path)) return o;
    return findByPath(templateRoots_, path);
}

// ---- Lifecycle ----------------------------------------------------------------

void Engine::componentAttached(Component& c) {
    c.creationIndex = nextCreationIndex_++;
    c.onEnterScene();
    updateListDirty_ = true;
    if (c.owner()->activeInHierarchy()) awakeComponent(c);
}

void Engine::awakeComponent(Component& c) {
    c.awoken = true;
    pendingStart_.push_back(&c);
    runAs(&c, "awake", [&] { c.Awake(); }, this);
}

void Engine::awakeHierarchy(GameObject& root) {
    if (root.isTemplate || !root.activeInHierarchy()) return;
    // An Awake may wake another hierarchy, so each nesting depth has its own list;
    // the lists are kept, so opening a panel again allocates nothing.
    if (wakeDepth_ == wakeLists_.size()) wakeLists_.emplace_back();
    std::vector<Component*>& toWake = wakeLists_[wakeDepth_++];
    toWake.clear();
    auto collect = [&](auto& self, GameObject& o) -> void {
        if (!o.activeSelf()) return;
        for (const auto& c : o.components()) {
            if (!c->awoken) toWake.push_back(c.get());
        }
        for (Transform* child : o.transform.children()) self(self, child->gameObject());
    };
    collect(collect, root);
    std::sort(toWake.begin(), toWake.end(), runOrder);  // keys are unique: no stable sort needed
    const size_t depth = wakeDepth_ - 1;
    // Indexed through wakeLists_: a nested wake may grow it and move this list.
    for (size_t i = 0; i < wakeLists_[depth].size(); ++i) {
        Component* c = wakeLists_[depth][i];
        if (!c->awoken && c->owner()->activeInHierarchy() && !c->owner()->pendingDestroy) {
            awakeComponent(*c);
        }
    }
    --wakeDepth_;
}

void Engine::activationChanged(GameObject& object, bool wasActiveInHierarchy) {
    if (!wasActiveInHierarchy && object.activeInHierarchy()) awakeHierarchy(object);
}

void Engine::startPending() {
    static thread_local std::vector<Component*> batch;
    while (!pendingStart_.empty()) {
        batch.clear();
        auto keep = pendingStart_.begin();
        for (Component* c : pendingStart_) {
            if (c->started) continue;
            GameObject* o = c->owner();
            if (o->pendingDestroy) continue;
            if (c->enabled && o->activeInHierarchy()) {
                batch.push_back(c);
            } else {
                *keep++ = c;  // starts when first active and enabled
            }
        }
        pendingStart_.erase(keep, pendingStart_.end());
        if (batch.empty()) break;
        std::sort(batch.begin(), batch.end(), runOrder);
        // Components created by these Starts join pendingStart_ and start in the next round.
        std::vector<Component*> round;
        round.swap(batch);
        for (Component* c : round) {
            if (c->started || c->owner()->pendingDestroy) continue;
            if (!c->enabled || !c->owner()->activeInHierarchy()) {
                pendingStart_.push_back(c);
                continue;
            }
            c->started = true;
            runAs(c, "start", [&] { c->Start(); }, this);
        }
        round.clear();
        round.swap(batch);
    }
}

void Engine::rebuildUpdateList() {
    // Sorted by run order, ties in object order: stable_sort's result, without
    // the buffer stable_sort would allocate.
    sortScratch_.clear();
    for (auto& o : objects_) {
        if (o->isTemplate) continue;
        for (const auto& c : o->components()) sortScratch_.emplace_back(c.get(), sortScratch_.size());
    }
    std::sort(sortScratch_.begin(), sortScratch_.end(), [](const auto& a, const auto& b) {
        if (runOrder(a.first, b.first)) return true;
        if (runOrder(b.first, a.first)) return false;
        return a.second < b.second;
    });
    updateList_.clear();
    for (const auto& [c, order] : sortScratch_) updateList_.push_back(c);
    updateListDirty_ = false;
}

// The list rule (list.h) on a sorted list: components added meanwhile update from
// the next frame; destroyed ones are skipped, and swept at the end of the frame.
void Engine::updateComponents() {
    if (updateListDirty_) rebuildUpdateList();
    size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = updateList_[i];
        if (!c->started || !c->enabled) continue;
        GameObject* o = c->owner();
        if (o->pendingDestroy || !o->activeInHierarchy()) continue;
        runAs(c, "update", [c] { c->Update(); }, this);
    }
}

void Engine::processDestroys() {
    // Whole hierarchies, children first, collected before anything is freed.
    std::vector<GameObject*>& doomed = doomed_;
    doomed.clear();
    auto collect = [&](auto& self, GameObject& o) -> void {
        for (Transform* child : o.transform.children()) self(self, child->gameObject());
        doomed.push_back(&o);
    };
    for (auto& o : objects_) {
        if (o->pendingDestroy) {
            GameObject* top = o.get();
            // Only the topmost doomed object of each hierarchy starts a walk.
            bool ancestorDoomed = false;
            for (Transform* p = top->transform.parent(); p; p = p->parent()) {
                if (p->gameObject().pendingDestroy) ancestorDoomed = true;
            }
            if (!ancestorDoomed) collect(collect, *top);
        }
    }
    pendingDestroy_.clear();
    if (doomed.empty()) return;
    for (GameObject* o : doomed) {
        o->pendingDestroy = true;
        for (const auto& c : o->components()) {
            scheduler.stopAll(*c);
            if (!o->isTemplate) c->onLeaveScene();
        }
    }
    auto isDoomed = [](const GameObject* o) { return o->pendingDestroy; };
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [&](Component* c) { return isDoomed(c->owner()); }),
                        pendingStart_.end());
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), isDoomed), roots_.end());
    templateRoots_.erase(std::remove_if(templateRoots_.begin(), templateRoots_.end(), isDoomed),
                         templateRoots_.end());
    for (GameObject* o : doomed) {
        if (Transform* p = o->transform.parent(); p && !p->gameObject().pendingDestroy) {
            o->transform.SetParent(nullptr, false);
        }
    }
    // Out of every Ref now, in the order destruction would free their slots
    // (an object's components, then the object), so slots are reused as before.
    for (auto& o : objects_) {
        if (!o->pendingDestroy) continue;
        for (const auto& c : o->components()) c->retire();
        o->retire();
        retired_.push_back(std::move(o));
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    updateList_.clear();
    updateListDirty_ = true;
}

// ---- The frame ----------------------------------------------------------------

namespace {
// Time-scale changes are traced where they happen in the frame, from one compare per phase.
void traceTimeScale(const Time& time, float& last) {
    if (time.timeScale == last) return;
    last = time.timeScale;
    if (trace().on()) trace().event("timescale").num("value", time.timeScale);
}
}  // namespace

void Engine::frame(double realDelta, const std::vector<PointerEvent>& pointer, RenderFrame* render) {
    struct FrameScope {
        Engine& e;
        explicit FrameScope(Engine& engine) : e(engine) { e.inFrame_ = true; }
        ~FrameScope() {
            e.inFrame_ = false;
            ++e.time.frameCount;
        }
    } scope(*this);
    // The previous frame has been drawn: what left the scene since goes now.
    retired_.clear();
    time.beginFrame(realDelta);
    if (trace().on()) trace().setClock(time.frameCount, time.time, time.unscaledTime);

    // 1. Input
    input.beginFrame(pointer);
    for (auto& s : systems_) s->inputStep(time);

    // 2. Fixed steps on the scaled clock
    constexpr int kMaxFixedSteps = 100;
    int steps = 0;
    while (time.fixedDeltaTime > 0.0f &&
           time.fixedTime + static_cast<double>(time.fixedDeltaTime) <= time.time + 1e-9) {
        if (++steps > kMaxFixedSteps) {
            time.fixedTime = time.time;  // drop what cannot be caught up
            break;
        }
        time.fixedTime += static_cast<double>(time.fixedDeltaTime);
        for (auto& s : systems_) s->fixedStep(time);
    }

    // 3. Start pending components
    startPending();
    traceTimeScale(time, tracedTimeScale_);

    // 4. Frame steps, then animators and effects
    updateComponents();
    for (auto& s : systems_) s->lateStep(time);
    traceTimeScale(time, tracedTimeScale_);

    // 5. Routines and scheduled calls
    scheduler.update(time.time, time.frameCount);
    traceTimeScale(time, tracedTimeScale_);

    // 6. Tweens
    for (auto& s : systems_) s->tweenStep(time);
    traceTimeScale(time, tracedTimeScale_);

    // 7. Render: the scene as this frame left it, for the caller to draw
    if (render) buildRenderFrame(*render);

    // 8. End of frame
    if (!pendingDestroy_.empty()) processDestroys();
    if (!pendingLoad_.empty()) {
        std::string name = std::exchange(pendingLoad_, {});
        if (name == sceneName_ && !scenePath_.empty()) {
            // A file edited, cut short or deleted since the scene started: the
            // build fails before anything changes, so the scene that runs goes on.
            try {
                loadSceneFile(scenePath_);
            } catch (const std::exception& e) {  // a SceneError, from the loader above
                log().warning("scene " + sceneName_ + " not reloaded, it plays on: " + e.what());
            }
        } else {
            log().warning("no scene named \"" + name + "\" is known; staying in " + sceneName_);
        }
    }
    if (grew_) reserveForScene();
}

void Engine::buildRenderFrame(RenderFrame& out) {
    out.clear();
    for (auto& s : systems_) s->extract(time, out);
}

}  // namespace era
