// tween.h - tweens of transforms and of components' numbers over scaled or real time.
//
//   era::tweens().localMove(panel, {0, 400, 0}, 0.5f)
//       .SetEase(era::Ease::Linear)
//       .OnComplete([this] { Arrived(); });
//
// Lifecycle of one tween, once, where it is declared:
//   made       a call below returns a handle; nothing moves yet.
//   first update  the next tween step (step 6 of the frame; the same frame when the
//              tween is made before it, the next one when made by a tween callback)
//              takes the start value from the target as it is then, and advances.
//   updates    every tween step advances it by the frame's scaled delta, or by the
//              real delta after SetUpdate(true); the value is start + (end - start)
//              x ease(fraction of the loop). The last update is clamped so that it
//              lands exactly on the end value.
//   loops      SetLoops(n): n plays (-1: forever). Restart begins each play from the
//              start value; Yoyo plays every other one backwards, so a 0.5 s yoyo
//              swings start -> end in 0.5 s and back in 0.5 s.
//   completes  after its last loop (never, for endless loops): the OnComplete
//              callback runs, once, inside the fault guard under the component that
//              was running when the tween was made (Engine::currentComponent(); none
//              is fine). If that component is gone by then, the callback is dropped.
//   killed     kill(target): ends at once where it is, no callback. kill(target,
//              true): jumps to its end value first and the callback runs (an endless
//              loop's end value is its end point; a punch's is its start value).
//   gone       a target that is destroyed ends its tweens silently.
//
// Rotations interpolate between the start and end orientations the shortest way
// (never more than half a turn). Tweens keep running on inactive objects.
//
// Finished tweens go back to a pool and are reused, so a steady frame allocates
// nothing (a callback capturing a pointer or two fits std::function's own space).
// clearCache() frees the pool. Killing and completing from inside a callback is
// safe; a finished tween's record is reused only after the tween step is over, and
// its handle goes stale (every call on it is ignored): the list rule of list.h,
// kept by the pool itself.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/ease.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace era {

// A number on a component that a tween can move (the UI's image fill is one):
// how to read it and how to write it.
struct TweenProperty {
    float (*get)(const Component&) = nullptr;
    void (*set)(Component&, float) = nullptr;
};

enum class LoopType { Restart, Yoyo };

class TweenManager;

// A handle to a running tween; stale handles are ignored.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle& SetEase(Ease ease);
    // loops: how many plays (0 counts as 1); -1 plays forever.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advance with real time, unaffected by the time scale.
    TweenHandle& SetUpdate(bool independentOfTimeScale);
    TweenHandle& OnComplete(std::function<void()> callback);
    // Still running (not completed, killed, or ended with its target).
    bool active() const;

private:
    friend class TweenManager;
    TweenHandle(TweenManager* m, uint32_t index, uint32_t serial)  // index: of the Extra
        : manager_(m), index_(index), serial_(serial) {}
    TweenManager* manager_ = nullptr;
    uint32_t index_ = 0;
    uint32_t serial_ = 0;
};

class TweenManager : public System {
public:
    TweenManager();
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    TweenHandle localMove(GameObject& target, const glm::vec3& to, float duration);
    TweenHandle localMoveX(GameObject& target, float to, float duration);
    // Local orientation to Euler angles (degrees), the shortest way.
    TweenHandle localRotate(GameObject& target, const glm::vec3& eulerTo, float duration);
    // World orientation to Euler angles (degrees), the shortest way.
    TweenHandle rotate(GameObject& target, const glm::vec3& eulerTo, float duration);
    // Turns the target to face a world point (taken now), with `up` as the up hint.
    // The direction is taken from the target's position at the first update.
    TweenHandle lookAt(GameObject& target, const glm::vec3& worldPoint, float duration,
                       const glm::vec3& up = glm::vec3(0, 1, 0));
    // Pushes the local scale toward start + punch and springs back to the start:
    // `vibrato` oscillations over the duration, the amplitude falling to 0 at the
    // end; each swing back goes `elasticity` (0..1) times as far past the start as
    // the swing out went. Ends exactly on the start value.
    TweenHandle punchScale(GameObject& target, const glm::vec3& punch, float duration,
                           int vibrato = 10, float elasticity = 1.0f);
    // Moves a number of the target's, read and written through `property`.
    TweenHandle value(Component& target, const TweenProperty& property, float to, float duration);

    // Kills every tween on the target's transform; with `complete` each first
    // jumps to its end value (and its completion callback runs). Returns how many.
    int kill(GameObject& target, bool complete = false);
    // The same for the value tweens of a component.
    int kill(Component& target, bool complete = false);
    // Ends every tween silently.
    void killAll();
    // Frees the pool of finished tweens kept for reuse.
    void clearCache();

    size_t activeCount() const;
    size_t cachedCount() const;

    // Advances every tween; the engine calls it once a frame.
    void update(float scaledDelta, float realDelta);
    void tweenStep(const Time& time) override;
    // Ends the tweens whose targets the scene load is about to destroy.
    void sceneUnloading() override;
    void reserve() override;

    // Defined in tween.cpp: what a step reads of a tween, and the rest.
    struct Record;
    struct Extra;

private:
    friend class TweenHandle;
    Record* find(uint32_t extra, uint32_t serial);
    TweenHandle make(Object& target, void* address, Record*& out);
    TweenHandle make(GameObject& target, Record*& out);
    Extra& extraOf(const Record& t);
    void finish(Record& t, bool runCallback);
    void completeNow(Record& t);
    int killWhere(const void* target, bool value, bool complete);
    void release();

    // Records in creation order: [0, live_) running, or finished and waiting for
    // the outermost walk to end; past live_, finished ones kept for reuse.
    std::vector<Record> records_;
    size_t live_ = 0;
    std::vector<Extra> extras_;         // at the index a handle names
    std::vector<uint32_t> freeExtras_;  // extras_ not in use
    uint32_t nextSerial_ = 1;
    int depth_ = 0;        // > 0 while updating or killing: finished records wait
    size_t finished_ = 0;  // finished since the last release
};

// The running engine's tween manager.
TweenManager& tweens();

}  // namespace era
