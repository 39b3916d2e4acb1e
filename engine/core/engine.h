// engine.h - the engine: one scene at a time, its lifecycle and the order of a frame.
//
// One frame (Engine::frame), in this order:
//   1. input: pointer events in, button presses and clicks
//   2. fixed steps on the scaled clock at the current fixed step: physics, trigger contacts
//   3. start pending components (execution order, then creation order; components
//      created meanwhile start in the same batch)
//   4. frame steps (Update), then animators and effects
//   5. due routines and scheduled calls
//   6. tweens
//   7. render: when the caller passes a RenderFrame, it is filled from the scene
//   8. end of frame: deferred destroys, then a requested scene load
//
// Rules every part of the engine keeps (docs/architecture.md):
//   - a list changing while it is walked follows the one rule in list.h
//     (WalkedList): additions wait for the next walk, removals are skipped and
//     swept after it. Step 3 is the one exception, said above.
//   - every call into game code goes through runAs (below).
//   - no mutable state outside an engine or its thread: two engines on two
//     threads are independent.
//
// Game code reaches the running engine through era::engine(); tests make their
// own Engine, which becomes the current one for its lifetime. "Current" is per
// thread: engines on different threads are independent.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/guard.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/render_frame.h"
#include "engine/core/scheduler.h"
#include "engine/core/services.h"
#include "engine/time/time.h"

#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace era {

class Engine;

// Builds a scene file into an engine (Engine::adoptScene); the serialize
// layer's component registry is one.
class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    // Throws (a SceneError for a bad file) before anything in `engine` changes.
    virtual void loadScene(Engine& engine, const std::string& path) const = 0;
};

// An engine service with its own per-frame work (physics, UI, animation,
// effects, tweens). Systems keep lists of their own components: a component
// registers itself in its Awake-time hook (Component::onEnterScene). Each hook
// is called at its place in the frame, in the order systems were added, and is
// handed the engine's clock: systems read time from their argument, never
// from era::time(), so a system serves whichever engine calls it.
class System {
public:
    virtual ~System() = default;
    virtual void inputStep(const Time&) {}             // 1: after the pointer is read
    virtual void fixedStep(const Time&) {}             // 2: once per fixed step of time.fixedDeltaTime
    virtual void lateStep(const Time&) {}              // 4: after the frame steps
    virtual void tweenStep(const Time&) {}             // 6
    virtual void extract(const Time&, RenderFrame&) {} // 7
    virtual void sceneUnloading() {}      // before a scene's objects go
    // After a scene load, or at the end of a frame that made objects: room for
    // a frame's work with all the scene now holds, so that frames allocate nothing.
    virtual void reserve() {}
};

class Engine {
public:
    explicit Engine(const SceneLoader& scenes);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Services (services.h): provided by whoever composes the game
    ServiceRegistry services;
    template <class T>
    T& service() {
        return services.get<T>();
    }

    // ---- Scenes
    // Builds the scene in `file` now (replacing everything that does not survive).
    // Throws SceneError (nothing is half-built) if the file is bad.
    void loadSceneFile(const std::string& path);
    // Replaces everything that does not survive with built objects (every
    // object, parents before children; which of them are roots and templates),
    // as the scene `name` from `path`: the second half of a load.
    void adoptScene(const std::string& name, const std::string& path,
                    std::vector<std::unique_ptr<GameObject>>& objects,
                    std::vector<GameObject*>& roots, std::vector<GameObject*>& templates);
    // Loads the scene of that name at the end of the current frame. If its file
    // has become bad, the running scene plays on and the log says why.
    void LoadScene(const std::string& name);
    // The folder scene includes must stay inside (""; the scene file's own folder).
    void setContentRoot(const std::string& dir) { contentRoot_ = dir; }
    const std::string& contentRoot() const { return contentRoot_; }
    const std::string& activeSceneName() const { return sceneName_; }
    const std::string& activeScenePath() const { return scenePath_; }
    uint64_t sceneLoads() const { return sceneLoads_; }
    // The files this engine's last scene build parsed, kept for the next build.

    // ---- Objects
    GameObject& createObject(const std::string& name, GameObject* parent = nullptr);
    // Deep copy of `original`'s hierarchy, placed at a world pose under `parent`.
    GameObject& instantiate(const GameObject& original, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Destroyed at the end of the frame, with its hierarchy.
    void destroy(GameObject& object);
    void dontDestroyOnLoad(GameObject& object);
    // "Canvas/Panel Top/Button 2"; scene objects first, then templates.
    GameObject* find(const std::string& path) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    const std::vector<GameObject*>& templateRoots() const { return templateRoots_; }
    size_t objectCount() const { return objects_.size(); }

    // ---- The frame
    void frame(double realDelta, const std::vector<PointerEvent>& pointer = {},
               RenderFrame* render = nullptr);
    // The render step on its own: fills `out` from the scene as it is now.
    // A RenderFrame points into the scene (shapes, sprites, objects): what it
    // points at stays until the next frame() starts, even if destroyed or
    // unloaded at the end of its frame or between frames.
    void buildRenderFrame(RenderFrame& out);

    Time time;
    Input input;
    Random random;
    // What of the canvas the window shows (the window sets it before each frame).
    CanvasView canvasView;
    Scheduler scheduler;

    // ---- Systems
    System& addSystem(std::unique_ptr<System> system);
    template <class T>
    T& system() {
        for (auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        }
        throw std::logic_error("engine has no such system");
    }
    template <class T>
    T* findSystem() {
        for (auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }

    // ---- Lifecycle plumbing used by GameObject and the loader
    void activationChanged(GameObject& object, bool wasActiveInHierarchy);
    // Called by Transform::SetParent: keeps the list of roots the hierarchy's own.
    void parentChanged(GameObject& object);
    void componentAttached(Component& component);
    // The component whose step is running (for error reports of callbacks it creates).
    Component* currentComponent() const { return current_; }
    void setCurrentComponent(Component* c) { current_ = c; }
    bool isQuitting() const { return quitting_; }
    // The frame whose steps are running; between frames, the one that last ended.
    // A routine started between frames thus counts as started before the next
    // frame, and its next_frame() resumes in that frame.
    uint64_t stepFrame() const { return inFrame_ ? time.frameCount : time.frameCount - 1; }

    static Engine* current();

private:
    void awakeHierarchy(GameObject& root);
    void awakeComponent(Component& c);
    void startPending();
    void updateComponents();
    void processDestroys();
    void destroyNow(GameObject& object);
    void unloadScene();
    void rebuildUpdateList();
    void adoptObjects(std::vector<std::unique_ptr<GameObject>>& built,
                      std::vector<GameObject*>& roots, std::vector<GameObject*>& templates);

    const SceneLoader& scenes_;
    std::vector<std::unique_ptr<System>> systems_;

    uint64_t hierarchyEpoch_ = 1;  // GameObject::hierarchyEpoch of every object here; outlives them
    std::vector<std::unique_ptr<GameObject>> objects_;  // owns every object
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> templateRoots_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> updateList_;
    bool updateListDirty_ = true;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<GameObject*> doomed_;  // scratch of processDestroys
    // Destroyed objects, out of the scene and every Ref, whose memory the
    // frame drawn last may still point into; freed as the next frame starts.
    std::vector<std::unique_ptr<GameObject>> retired_;
    std::vector<std::pair<Component*, size_t>> sortScratch_;  // of rebuildUpdateList
    bool grew_ = false;  // objects were made: reserveForScene() at the end of the frame
    void reserveForScene();
    std::string pendingLoad_;
    std::string sceneName_;
    std::string scenePath_;
    std::string contentRoot_;
    uint64_t sceneLoads_ = 0;
    uint64_t nextCreationIndex_ = 1;
    Component* current_ = nullptr;
    Engine* previous_ = nullptr;
    bool quitting_ = false;
    bool inFrame_ = false;
    float tracedTimeScale_ = 1.0f;
    std::vector<std::vector<Component*>> wakeLists_;  // scratch of awakeHierarchy, per depth
    size_t wakeDepth_ = 0;
};

// The running engine. Throws if there is none.
Engine& engine();

// Marks `who` as the component whose code runs, for as long as it lives, and
// restores the one before: what that code creates (tweens, scheduled calls,
// listeners) belongs to `who`, and faults are reported under it.
class RunningAs {
public:
    explicit RunningAs(Component* who, Engine* engine = Engine::current())
        : engine_(engine), outer_(engine ? engine->currentComponent() : nullptr) {
        if (engine_) engine_->setCurrentComponent(who);
    }
    ~RunningAs() {
        if (engine_) engine_->setCurrentComponent(outer_);
    }
    RunningAs(const RunningAs&) = delete;
    RunningAs& operator=(const RunningAs&) = delete;

private:
    Engine* engine_;
    Component* outer_;
};

// Every call from the engine into game code goes through here: run as `who`,
// inside the fault guard (guard.h). False when the step threw.
template <class F>
bool runAs(Component* who, const char* step, F&& f, Engine* engine = Engine::current()) {
    RunningAs running(who, engine);
    return guarded(who, step, std::forward<F>(f));
}

// Shorthands for game code.
inline Time& time() { return engine().time; }
inline Input& input() { return engine().input; }
inline Random& random() { return engine().random; }

}  // namespace era
