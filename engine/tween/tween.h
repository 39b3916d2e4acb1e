// tween.h - tweens of transforms and images over scaled or real time.
//
//   era::tweens().localMove(panel, {0, 400, 0}, 0.5f)
//       .SetEase(era::Ease::Linear)
//       .OnComplete([this] { Arrived(); });
//
// A tween takes its start value when it first updates (the frame after it is
// made), runs for its duration with its easing (ease-out quadratic unless set),
// and may loop (-1 loops: forever; Yoyo plays every other loop backwards).
// Tweens update on the scaled clock unless SetUpdate(true) makes them ignore the
// time scale. A completion callback runs inside the fault guard under the
// component that made the tween. A tween whose target is gone ends silently.
//
// Finished tweens go back to a pool and are reused; clearCache() frees the pool.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/ease.h"

#include <glm/glm.hpp>

#include <functional>
#include <vector>

namespace era {

class Image;

enum class LoopType { Restart, Yoyo };

class TweenManager;

// A handle to a running tween; stale handles are ignored.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advance with real time, unaffected by the time scale.
    TweenHandle& SetUpdate(bool independentOfTimeScale);
    TweenHandle& OnComplete(std::function<void()> callback);
    bool active() const;

private:
    friend class TweenManager;
    TweenHandle(TweenManager* m, uint32_t index, uint32_t serial) : manager_(m), index_(index), serial_(serial) {}
    TweenManager* manager_ = nullptr;
    uint32_t index_ = 0;
    uint32_t serial_ = 0;
};

class TweenManager : public System {
public:
    TweenHandle localMove(GameObject& target, const glm::vec3& to, float duration);
    TweenHandle localMoveX(GameObject& target, float to, float duration);
    // Local orientation to Euler angles (degrees), the shortest way.
    TweenHandle localRotate(GameObject& target, const glm::vec3& eulerTo, float duration);
    // World orientation to Euler angles (degrees), the shortest way.
    TweenHandle rotate(GameObject& target, const glm::vec3& eulerTo, float duration);
    // Turns the target to face a world point (taken now), with `up` as the up hint.
    TweenHandle lookAt(GameObject& target, const glm::vec3& worldPoint, float duration,
                       const glm::vec3& up = glm::vec3(0, 1, 0));
    // Pushes the local scale toward start + punch and springs back to the start.
    TweenHandle punchScale(GameObject& target, const glm::vec3& punch, float duration,
                           int vibrato = 10, float elasticity = 1.0f);
    TweenHandle fillAmount(Image& target, float to, float duration);

    // Kills every tween on the target's transform; with `complete` each first
    // jumps to its end value (and its completion callback runs). Returns how many.
    int kill(GameObject& target, bool complete = false);
    // Frees the pool of finished tweens kept for reuse.
    void clearCache();

    size_t activeCount() const;
    size_t cachedCount() const;

    // Advances every tween; the engine calls it once a frame.
    void update(float scaledDelta, float realDelta);
    void tweenStep() override;
    void sceneUnloading() override;

private:
    friend class TweenHandle;
    struct Tween;
    Tween* find(uint32_t index, uint32_t serial);
    std::vector<Tween*> tweens_;
};

// The running engine's tween manager.
TweenManager& tweens();

}  // namespace era
