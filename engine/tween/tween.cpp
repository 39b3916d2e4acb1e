// tween.cpp - the tween manager: a pool of tween records advanced once a frame.
//
// Records live behind stable pointers in records_ and are named by index; a
// handle adds the record's serial, so a handle to a finished (and maybe reused)
// record matches nothing. A finished record stays in running_ until the outermost
// update or kill is over, then goes to free_ for reuse: callbacks can kill, complete
// and make tweens without the walk over running_ losing its place.
#include "engine/tween/tween.h"

#include "engine/core/guard.h"
#include "engine/core/transform.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace era {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Rounding in the summed frame deltas must not cost a whole extra frame.
constexpr double kEndSlack = 1e-6;

enum class Kind : uint8_t { LocalMove, LocalMoveX, LocalRotate, Rotate, LookAt, PunchScale, Value };

float mix(float a, float b, float p) {
    if (p == 1.0f) return b;
    if (p == 0.0f) return a;
    return a + (b - a) * p;
}

glm::vec3 mix(const glm::vec3& a, const glm::vec3& b, float p) {
    return {mix(a.x, b.x, p), mix(a.y, b.y, p), mix(a.z, b.z, p)};
}

// The angle between a tween's two orientations, taken once when it starts:
// only the two sines that depend on the progress are left for each step.
struct Arc {
    float cosTheta = 1.0f;
    float theta = 0.0f;
    float sinTheta = 0.0f;
    static Arc between(const glm::quat& a, const glm::quat& b) {
        Arc arc;
        arc.cosTheta = std::min(glm::dot(a, b), 1.0f);
        if (arc.cosTheta > 0.9995f) return arc;
        arc.theta = std::acos(arc.cosTheta);
        arc.sinTheta = std::sin(arc.theta);
        return arc;
    }
};

// `b` is already on a's side (dot >= 0); p outside 0..1 overshoots along the same arc.
glm::quat slerp(const glm::quat& a, const glm::quat& b, const Arc& arc, float p) {
    if (p == 1.0f) return b;
    if (p == 0.0f) return a;
    if (arc.cosTheta > 0.9995f) return glm::normalize(a + (b - a) * p);
    const float s = arc.sinTheta;
    return glm::normalize(a * (std::sin((1.0f - p) * arc.theta) / s) + b * (std::sin(p * arc.theta) / s));
}

glm::quat shortestTo(const glm::quat& from, const glm::quat& to) {
    return glm::dot(from, to) < 0.0f ? -to : to;
}

// The punch's offset from the start, as a fraction of the punch, at progress p:
// 2 x vibrato half swings, out (+) and back past the start (- elasticity), each
// oscillation a step smaller, so the last one ends on the start.
float punchCurve(float p, int vibrato, float elasticity) {
    if (!(p > 0.0f) || p >= 1.0f) return 0.0f;
    int n = std::max(vibrato, 1);
    double x = static_cast<double>(p) * 2.0 * n;
    int half = std::min(static_cast<int>(x), 2 * n - 1);
    double u = x - half;
    double amplitude = 1.0 - static_cast<double>(half / 2) / n;
    double side = half % 2 == 0 ? 1.0 : -static_cast<double>(elasticity);
    return static_cast<float>(side * amplitude * std::sin(kPi * u));
}

bool survivesLoad(const GameObject& o) {
    const Transform* t = &o.transform;
    while (t->parent()) t = t->parent();
    return t->gameObject().dontDestroyOnLoad;
}

}  // namespace

struct TweenManager::Tween {
    Kind kind = Kind::LocalMove;
    bool running = false;
    bool started = false;  // start value taken
    bool realTime = false;
    bool hasOwner = false;  // made under a component: its callback needs it alive
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1;  // -1: forever
    int vibrato = 10;
    float elasticity = 1.0f;
    float duration = 0.0f;
    double elapsed = 0.0;
    uint32_t serial = 0;
    Ref<GameObject> object;     // every kind but Value
    Ref<Component> component;   // Value
    TweenProperty property{};   // Value
    Ref<Component> owner;
    glm::vec3 from{0.0f};  // position, scale, x or value in .x
    glm::vec3 to{0.0f};    // end position, x or value in .x, punch, look-at point
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::quat qFrom{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat qTo{1.0f, 0.0f, 0.0f, 0.0f};
    Arc arc;  // from qFrom to qTo, once started
    std::function<void()> onComplete;

    // The live target, looked up once per step; false when it is gone.
    struct Target {
        Transform* transform = nullptr;
        Component* component = nullptr;
    };
    bool resolve(Target& target) const {
        if (kind == Kind::Value) {
            target.component = component.get();
            return target.component != nullptr;
        }
        GameObject* o = object.get();
        target.transform = o ? &o->transform : nullptr;
        return o != nullptr;
    }

    void captureStart(const Target& target) {
        started = true;
        if (kind == Kind::Value) {
            from.x = property.get(*target.component);
            return;
        }
        Transform& tr = *target.transform;
        switch (kind) {
            case Kind::LocalMove:
                from = tr.localPosition;
                break;
            case Kind::LocalMoveX:
                from.x = tr.localPosition.x;
                break;
            case Kind::PunchScale:
                from = tr.localScale;
                break;
            case Kind::LocalRotate:
                qFrom = tr.localRotation;
                qTo = shortestTo(qFrom, qTo);
                break;
            case Kind::Rotate:
                qFrom = tr.rotation();
                qTo = shortestTo(qFrom, qTo);
                break;
            case Kind::LookAt: {
                qFrom = tr.rotation();
                glm::vec3 dir = to - tr.position();
                qTo = glm::dot(dir, dir) < 1e-12f
                          ? qFrom
                          : shortestTo(qFrom, Transform::lookRotation(dir, up));
                break;
            }
            case Kind::Value:
                break;
        }
        if (kind == Kind::LocalRotate || kind == Kind::Rotate || kind == Kind::LookAt) {
            arc = Arc::between(qFrom, qTo);
        }
    }

    // Sets the target to where the tween is at `fraction` of one play.
    void apply(const Target& target, float fraction) {
        float p = evaluate(ease, fraction);
        if (kind == Kind::Value) {
            property.set(*target.component, mix(from.x, to.x, p));
            return;
        }
        Transform& tr = *target.transform;
        switch (kind) {
            case Kind::LocalMove:
                tr.localPosition = mix(from, to, p);
                break;
            case Kind::LocalMoveX:
                tr.localPosition.x = mix(from.x, to.x, p);
                break;
            case Kind::LocalRotate:
                tr.localRotation = slerp(qFrom, qTo, arc, p);
                break;
            case Kind::Rotate:
            case Kind::LookAt:
                tr.setRotation(slerp(qFrom, qTo, arc, p));
                break;
            case Kind::PunchScale: {
                float c = punchCurve(std::clamp(p, 0.0f, 1.0f), vibrato, elasticity);
                tr.localScale = c == 0.0f ? from : from + to * c;
                break;
            }
            case Kind::Value:
                break;
        }
    }

    // Where the last play ends: a yoyo with an even number of plays ends back at the start.
    void applyEnd(const Target& target) {
        bool backAtStart = loops > 0 && loopType == LoopType::Yoyo && (loops - 1) % 2 == 1;
        apply(target, backAtStart ? 0.0f : 1.0f);
    }
};

// ---- Handles ------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->loops = loops < 0 ? -1 : std::max(loops, 1);
        t->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool independentOfTimeScale) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->realTime = independentOfTimeScale;
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->onComplete = std::move(callback);
    }
    return *this;
}

bool TweenHandle::active() const {
    return manager_ && manager_->find(index_, serial_);
}

// ---- Making tweens ----------------------------------------------------------------

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

TweenManager::Tween* TweenManager::find(uint32_t index, uint32_t serial) {
    if (index >= records_.size() || !records_[index]) return nullptr;
    Tween* t = records_[index].get();
    return t->running && t->serial == serial ? t : nullptr;
}

TweenHandle TweenManager::make(Tween*& out) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else if (!holes_.empty()) {
        index = holes_.back();
        holes_.pop_back();
        records_[index] = std::make_unique<Tween>();
    } else {
        index = static_cast<uint32_t>(records_.size());
        records_.push_back(std::make_unique<Tween>());
        if (free_.capacity() < records_.size()) free_.reserve(records_.size() * 2);
        if (running_.capacity() < records_.size()) running_.reserve(records_.size() * 2);
    }
    Tween& t = *records_[index];
    t = Tween{};
    t.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    t.running = true;
    Engine* e = Engine::current();
    Component* c = e ? e->currentComponent() : nullptr;
    t.owner = c;
    t.hasOwner = c != nullptr;
    running_.push_back(index);
    out = &t;
    return TweenHandle(this, index, t.serial);
}

TweenHandle TweenManager::localMove(GameObject& target, const glm::vec3& to, float duration) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::LocalMove;
    t->object = &target;
    t->to = to;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::localMoveX(GameObject& target, float to, float duration) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::LocalMoveX;
    t->object = &target;
    t->to.x = to;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::localRotate(GameObject& target, const glm::vec3& eulerTo,
                                      float duration) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::LocalRotate;
    t->object = &target;
    t->qTo = Transform::fromEuler(eulerTo);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::rotate(GameObject& target, const glm::vec3& eulerTo, float duration) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::Rotate;
    t->object = &target;
    t->qTo = Transform::fromEuler(eulerTo);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::lookAt(GameObject& target, const glm::vec3& worldPoint, float duration,
                                 const glm::vec3& up) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::LookAt;
    t->object = &target;
    t->to = worldPoint;
    t->up = up;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::punchScale(GameObject& target, const glm::vec3& punch, float duration,
                                     int vibrato, float elasticity) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::PunchScale;
    t->object = &target;
    t->to = punch;
    t->vibrato = std::max(vibrato, 1);
    t->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::value(Component& target, const TweenProperty& property, float to,
                                float duration) {
    Tween* t;
    TweenHandle h = make(t);
    t->kind = Kind::Value;
    t->component = &target;
    t->property = property;
    t->to.x = to;
    t->duration = duration;
    return h;
}

// ---- Running --------------------------------------------------------------------

void TweenManager::tweenStep(const Time& time) {
    update(time.deltaTime, time.unscaledDeltaTime);
}

void TweenManager::update(float scaledDelta, float realDelta) {
    ++depth_;
    // Tweens made by callbacks during this walk take their first step next frame.
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween& t = *records_[running_[i]];
        if (!t.running) continue;
        advance(t, t.realTime ? realDelta : scaledDelta);
    }
    --depth_;
    release();
}

void TweenManager::advance(Tween& t, double delta) {
    Tween::Target target;
    if (!t.resolve(target)) {
        finish(t, false);
        return;
    }
    if (!t.started) t.captureStart(target);
    const double duration = t.duration;
    if (!(duration > 0.0)) {
        t.applyEnd(target);
        finish(t, true);
        return;
    }
    t.elapsed += delta;
    if (t.loops > 0) {
        if (t.elapsed >= duration * t.loops - kEndSlack) {
            t.applyEnd(target);
            finish(t, true);
            return;
        }
    } else if (t.elapsed >= 2.0 * duration) {
        t.elapsed = std::fmod(t.elapsed, 2.0 * duration);  // keeps the yoyo's direction
    }
    double play = std::floor(t.elapsed / duration);
    double fraction = std::clamp((t.elapsed - play * duration) / duration, 0.0, 1.0);
    if (t.loopType == LoopType::Yoyo) {
        // Odd plays run backwards; the integer test is fmod's answer, without its cost.
        const bool odd = play < 9.0e15 ? (static_cast<int64_t>(play) & 1) != 0 : std::fmod(play, 2.0) == 1.0;
        if (odd) fraction = 1.0 - fraction;
    }
    t.apply(target, static_cast<float>(fraction));
}

void TweenManager::finish(Tween& t, bool runCallback) {
    t.running = false;
    // A callback of a component that is gone would reach freed memory: dropped.
    if (!runCallback || !t.onComplete || (t.hasOwner && !t.owner)) {
        t.onComplete = nullptr;
        return;
    }
    std::function<void()> callback = std::move(t.onComplete);
    t.onComplete = nullptr;
    Component* owner = t.owner.get();
    ++depth_;
    runAs(owner, "tween callback", callback);  // tweens it makes belong to the same component
    --depth_;
}

void TweenManager::completeNow(Tween& t) {
    Tween::Target target;
    if (!t.resolve(target)) {
        finish(t, false);
        return;
    }
    if (!t.started) t.captureStart(target);
    t.applyEnd(target);
    finish(t, true);
}

int TweenManager::killWhere(const void* target, bool value, bool complete) {
    ++depth_;
    int killed = 0;
    // Tweens that the completion callbacks make are not this kill's business.
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween& t = *records_[running_[i]];
        if (!t.running) continue;
        bool match = value ? t.kind == Kind::Value && t.component.get() == target
                           : t.kind != Kind::Value && t.object.get() == target;
        if (!match) continue;
        ++killed;
        if (complete) {
            completeNow(t);
        } else {
            finish(t, false);
        }
    }
    --depth_;
    release();
    return killed;
}

int TweenManager::kill(GameObject& target, bool complete) {
    return killWhere(&target, false, complete);
}

int TweenManager::kill(Component& target, bool complete) {
    return killWhere(&target, true, complete);
}

void TweenManager::killAll() {
    for (uint32_t index : running_) {
        Tween& t = *records_[index];
        if (t.running) finish(t, false);
    }
    release();
}

void TweenManager::reserve() {
    // Records for the tweens a level starts at once (the grades, the camera's
    // glides, the wiggles), made now rather than in the frame that asks.
    constexpr size_t kRoom = 64;
    while (free_.size() < kRoom && !holes_.empty()) {
        const uint32_t index = holes_.back();
        holes_.pop_back();
        records_[index] = std::make_unique<Tween>();
        free_.push_back(index);
    }
    while (free_.size() < kRoom) {
        free_.push_back(static_cast<uint32_t>(records_.size()));
        records_.push_back(std::make_unique<Tween>());
    }
    if (free_.capacity() < records_.size()) free_.reserve(records_.size() * 2);
    if (running_.capacity() < records_.size()) running_.reserve(records_.size() * 2);
}

void TweenManager::sceneUnloading() {
    Engine* e = Engine::current();
    if (!e || e->isQuitting()) {
        killAll();
        return;
    }
    for (uint32_t index : running_) {
        Tween& t = *records_[index];
        if (!t.running) continue;
        GameObject* o =
            t.kind == Kind::Value ? (t.component ? t.component->owner() : nullptr) : t.object.get();
        if (!o || !survivesLoad(*o)) finish(t, false);
    }
    release();
}

// Finished records go back to the pool, once no walk over running_ is under way.
void TweenManager::release() {
    if (depth_ > 0) return;
    size_t keep = 0;
    for (uint32_t index : running_) {
        Tween& t = *records_[index];
        if (t.running) {
            running_[keep++] = index;
            continue;
        }
        t.onComplete = nullptr;
        t.object.reset();
        t.component.reset();
        t.owner.reset();
        free_.push_back(index);
    }
    running_.resize(keep);
}

void TweenManager::clearCache() {
    for (uint32_t index : free_) records_[index].reset();
    free_.clear();
    while (!records_.empty() && !records_.back()) records_.pop_back();
    holes_.clear();
    for (size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i]) holes_.push_back(static_cast<uint32_t>(i));
    }
    if (records_.empty()) {
        records_.shrink_to_fit();
        running_.shrink_to_fit();
        free_.shrink_to_fit();
        holes_.shrink_to_fit();
    }
}

size_t TweenManager::activeCount() const {
    size_t n = 0;
    for (uint32_t index : running_) n += records_[index]->running ? 1 : 0;
    return n;
}

size_t TweenManager::cachedCount() const {
    return free_.size();
}

TweenManager& tweens() {
    return engine().system<TweenManager>();
}

}  // namespace era
