// tween.cpp - the tween manager: a pool of tween records advanced once a frame.
//
// What a step reads of every tween sits in one 64-byte Record, and the records
// lie in one array in creation order, so a step walks memory straight through.
// A record holds its target's address and the target's slot and generation: a
// look at the object table's entry says whether the target is still there, and
// the transform is written without going through a handle. What only some kinds
// or the end of a tween need (the callback, its owner, rotations, the property)
// is in an Extra, which stays at its index while records move.
//
// A handle names an Extra and its serial, so a handle to a finished (and maybe
// reused) tween matches nothing. A finished record stays in place until the
// outermost update or kill is over, then the running ones close ranks, in order,
// and the finished ones stay behind the last running one for reuse: callbacks can
// kill, complete and make tweens without a walk losing its place.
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
// How many records ahead a step fetches the target: about as many as a cache
// miss takes steps to come back.
constexpr size_t kPrefetchAhead = 8;

enum class Kind : uint8_t { LocalMove, LocalMoveX, LocalRotate, Rotate, LookAt, PunchScale, Value };

[[gnu::always_inline]] inline float mix(float a, float b, float p) {
    if (p == 1.0f) return b;
    if (p == 0.0f) return a;
    return a + (b - a) * p;
}

[[gnu::always_inline]] inline glm::vec3 mix(const glm::vec3& a, const glm::vec3& b, float p) {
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
    return glm::normalize(a * (std::sin((1.0f - p) * arc.theta) / s) +
                          b * (std::sin(p * arc.theta) / s));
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

// What a step reads: one cache line.
struct alignas(64) TweenManager::Record {
    double elapsed = 0.0;
    float duration = 0.0f;
    int32_t loops = 1;        // -1: forever
    glm::vec3 from{0.0f};     // position, scale, x or value in .x
    glm::vec3 to{0.0f};       // end position, x or value in .x, punch, look-at point
    void* target = nullptr;   // the Transform, or the Component of a Value tween
    uint32_t slot = 0;        // the target's object (the component for a Value tween),
    uint32_t generation = 0;  // as a Ref holds it
    uint32_t extra = 0;       // its Extra, which names it to handles
    Kind kind = Kind::LocalMove;
    uint8_t ease = static_cast<uint8_t>(kDefaultEase);
    bool yoyo = false;
    uint8_t flags = 0;

    static constexpr uint8_t kRunning = 1;
    static constexpr uint8_t kStarted = 2;  // start value taken
    static constexpr uint8_t kRealTime = 4;

    bool running() const { return (flags & kRunning) != 0; }
    bool started() const { return (flags & kStarted) != 0; }
    bool realTime() const { return (flags & kRealTime) != 0; }
    void set(uint8_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
    bool alive(const ObjectTable& table) const { return table.find(slot, generation) != nullptr; }
    Transform& transform() const { return *static_cast<Transform*>(target); }
    Component& component() const { return *static_cast<Component*>(target); }
};
static_assert(sizeof(TweenManager::Record) == 64, "a record is one cache line");

// What a step of a move does not read.
struct TweenManager::Extra {
    uint32_t serial = 0;    // 0: free
    uint32_t record = 0;    // where its Record is in records_
    bool hasOwner = false;  // made under a component: its callback needs it alive
    int vibrato = 10;
    float elasticity = 1.0f;
    Ref<Component> owner;
    TweenProperty property{};  // Value
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::quat qFrom{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat qTo{1.0f, 0.0f, 0.0f, 0.0f};
    Arc arc;  // from qFrom to qTo, once started
    std::function<void()> onComplete;
};

namespace {

using Record = TweenManager::Record;
using Extra = TweenManager::Extra;

[[gnu::noinline]] void captureStart(Record& t, Extra& x) {
    t.set(Record::kStarted, true);
    if (t.kind == Kind::Value) {
        t.from.x = x.property.get(t.component());
        return;
    }
    Transform& tr = t.transform();
    switch (t.kind) {
        case Kind::LocalMove:
            t.from = tr.localPosition;
            break;
        case Kind::LocalMoveX:
            t.from.x = tr.localPosition.x;
            break;
        case Kind::PunchScale:
            t.from = tr.localScale;
            break;
        case Kind::LocalRotate:
            x.qFrom = tr.localRotation;
            x.qTo = shortestTo(x.qFrom, x.qTo);
            break;
        case Kind::Rotate:
            x.qFrom = tr.rotation();
            x.qTo = shortestTo(x.qFrom, x.qTo);
            break;
        case Kind::LookAt: {
            x.qFrom = tr.rotation();
            glm::vec3 dir = t.to - tr.position();
            x.qTo = glm::dot(dir, dir) < 1e-12f
                        ? x.qFrom
                        : shortestTo(x.qFrom, Transform::lookRotation(dir, x.up));
            break;
        }
        case Kind::Value:
            break;
    }
    if (t.kind == Kind::LocalRotate || t.kind == Kind::Rotate || t.kind == Kind::LookAt) {
        x.arc = Arc::between(x.qFrom, x.qTo);
    }
}

// The kinds that read their Extra, kept out of the moves' loop.
[[gnu::noinline]] void applyWithExtra(const Record& t, const Extra& x, float p) {
    switch (t.kind) {
        case Kind::Value:
            x.property.set(t.component(), mix(t.from.x, t.to.x, p));
            break;
        case Kind::LocalRotate:
            t.transform().localRotation = slerp(x.qFrom, x.qTo, x.arc, p);
            break;
        case Kind::Rotate:
        case Kind::LookAt:
            t.transform().setRotation(slerp(x.qFrom, x.qTo, x.arc, p));
            break;
        case Kind::PunchScale: {
            float c = punchCurve(std::clamp(p, 0.0f, 1.0f), x.vibrato, x.elasticity);
            t.transform().localScale = c == 0.0f ? t.from : t.from + t.to * c;
            break;
        }
        case Kind::LocalMove:
        case Kind::LocalMoveX:
            break;
    }
}

// Sets the target to where the tween is at `fraction` of one play. Moves need
// nothing but the record.
inline void apply(const Record& t, const Extra* extras, float fraction) {
    const float p = evaluate(static_cast<Ease>(t.ease), fraction);
    if (t.kind == Kind::LocalMove) {
        t.transform().localPosition = mix(t.from, t.to, p);
    } else if (t.kind == Kind::LocalMoveX) {
        t.transform().localPosition.x = mix(t.from.x, t.to.x, p);
    } else {
        applyWithExtra(t, extras[t.extra], p);
    }
}

// Where the last play ends: a yoyo with an even number of plays ends back at the start.
[[gnu::noinline]] void applyEnd(const Record& t, const Extra* extras) {
    bool backAtStart = t.loops > 0 && t.yoyo && (t.loops - 1) % 2 == 1;
    apply(t, extras, backAtStart ? 0.0f : 1.0f);
}

// Advances a started tween by `delta`: false when it has reached its end (and
// the end value is set), for the caller to finish it.
[[gnu::always_inline]] inline bool step(Record& t, const Extra* extras, double delta) {
    const double duration = t.duration;
    if (!(duration > 0.0)) {
        applyEnd(t, extras);
        return false;
    }
    t.elapsed += delta;
    if (t.loops > 0) {
        if (t.elapsed >= duration * t.loops - kEndSlack) {
            applyEnd(t, extras);
            return false;
        }
    } else if (t.elapsed >= 2.0 * duration) {
        t.elapsed = std::fmod(t.elapsed, 2.0 * duration);  // keeps the yoyo's direction
    }
    // In the first play elapsed - 0 x duration is elapsed: the quotient is the fraction.
    const double quotient = t.elapsed / duration;
    double play = std::floor(quotient);
    double fraction =
        std::clamp(play == 0.0 ? quotient : (t.elapsed - play * duration) / duration, 0.0, 1.0);
    if (t.yoyo) {
        // Odd plays run backwards; the integer test is fmod's answer, without its cost.
        const bool odd =
            play < 9.0e15 ? (static_cast<int64_t>(play) & 1) != 0 : std::fmod(play, 2.0) == 1.0;
        if (odd) fraction = 1.0 - fraction;
    }
    apply(t, extras, static_cast<float>(fraction));
    return true;
}

}  // namespace

// ---- Handles ------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->ease = static_cast<uint8_t>(ease);
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->loops = loops < 0 ? -1 : std::max(loops, 1);
        t->yoyo = type == LoopType::Yoyo;
    }
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool independentOfTimeScale) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        t->set(TweenManager::Record::kRealTime, independentOfTimeScale);
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* t = manager_ ? manager_->find(index_, serial_) : nullptr) {
        manager_->extras_[t->extra].onComplete = std::move(callback);
    }
    return *this;
}

bool TweenHandle::active() const {
    return manager_ && manager_->find(index_, serial_);
}

// ---- Making tweens ----------------------------------------------------------------

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

TweenManager::Record* TweenManager::find(uint32_t extra, uint32_t serial) {
    if (extra >= extras_.size() || extras_[extra].serial != serial || serial == 0) return nullptr;
    Record& t = records_[extras_[extra].record];
    return t.running() ? &t : nullptr;
}

TweenHandle TweenManager::make(Object& target, void* address, Record*& out) {
    uint32_t extra;
    if (!freeExtras_.empty()) {
        extra = freeExtras_.back();
        freeExtras_.pop_back();
    } else {
        extra = static_cast<uint32_t>(extras_.size());
        extras_.emplace_back();
        if (freeExtras_.capacity() < extras_.size()) freeExtras_.reserve(extras_.size() * 2);
    }
    const uint32_t index = static_cast<uint32_t>(live_++);
    if (index == records_.size()) records_.emplace_back();  // else a finished one is reused
    Record& t = records_[index];
    t = Record{};
    t.target = address;
    t.slot = target.slot();
    t.generation = target.generation();
    t.extra = extra;
    t.set(Record::kRunning, true);
    Extra& x = extras_[extra];
    x = Extra{};
    x.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    x.record = index;
    Engine* e = Engine::current();
    Component* c = e ? e->currentComponent() : nullptr;
    x.owner = c;
    x.hasOwner = c != nullptr;
    out = &t;
    return TweenHandle(this, extra, x.serial);
}

TweenHandle TweenManager::make(GameObject& target, Record*& out) {
    return make(target, &target.transform, out);
}

TweenManager::Extra& TweenManager::extraOf(const Record& t) {
    return extras_[t.extra];
}

TweenHandle TweenManager::localMove(GameObject& target, const glm::vec3& to, float duration) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::LocalMove;
    t->to = to;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::localMoveX(GameObject& target, float to, float duration) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::LocalMoveX;
    t->to.x = to;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::localRotate(GameObject& target, const glm::vec3& eulerTo,
                                      float duration) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::LocalRotate;
    extraOf(*t).qTo = Transform::fromEuler(eulerTo);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::rotate(GameObject& target, const glm::vec3& eulerTo, float duration) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::Rotate;
    extraOf(*t).qTo = Transform::fromEuler(eulerTo);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::lookAt(GameObject& target, const glm::vec3& worldPoint, float duration,
                                 const glm::vec3& up) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::LookAt;
    t->to = worldPoint;
    extraOf(*t).up = up;
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::punchScale(GameObject& target, const glm::vec3& punch, float duration,
                                     int vibrato, float elasticity) {
    Record* t;
    TweenHandle h = make(target, t);
    t->kind = Kind::PunchScale;
    t->to = punch;
    Extra& x = extraOf(*t);
    x.vibrato = std::max(vibrato, 1);
    x.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    t->duration = duration;
    return h;
}

TweenHandle TweenManager::value(Component& target, const TweenProperty& property, float to,
                                float duration) {
    Record* t;
    TweenHandle h = make(target, &target, t);
    t->kind = Kind::Value;
    extraOf(*t).property = property;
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
    const ObjectTable& table = ObjectTable::get();
    // Tweens made by callbacks during this walk take their first step next frame.
    // A callback may grow records_ and extras_, so both are looked up again after one.
    // The targets lie wherever their objects were made: each is asked for a few
    // records ahead, which its address in the record allows.
    const size_t count = live_;
    for (size_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count) __builtin_prefetch(records_[i + kPrefetchAhead].target, 1);
        Record& t = records_[i];
        if (!t.running()) continue;
        if (!t.alive(table)) {
            finish(t, false);
            continue;
        }
        if (!t.started()) captureStart(t, extras_[t.extra]);
        if (!step(t, extras_.data(), t.realTime() ? realDelta : scaledDelta)) finish(t, true);
    }
    --depth_;
    release();
}

// `t` may be gone from under its reference once this returns: the callback can grow records_.
void TweenManager::finish(Record& t, bool runCallback) {
    t.set(Record::kRunning, false);
    ++finished_;
    Extra& x = extras_[t.extra];
    // A callback of a component that is gone would reach freed memory: dropped.
    if (!runCallback || !x.onComplete || (x.hasOwner && !x.owner)) {
        x.onComplete = nullptr;
        return;
    }
    std::function<void()> callback = std::move(x.onComplete);
    x.onComplete = nullptr;
    Component* owner = x.owner.get();
    ++depth_;
    runAs(owner, "tween callback", callback);  // tweens it makes belong to the same component
    --depth_;
}

void TweenManager::completeNow(Record& t) {
    if (!t.alive(ObjectTable::get())) {
        finish(t, false);
        return;
    }
    if (!t.started()) captureStart(t, extras_[t.extra]);
    applyEnd(t, extras_.data());
    finish(t, true);
}

int TweenManager::killWhere(const void* target, bool value, bool complete) {
    ++depth_;
    int killed = 0;
    const ObjectTable& table = ObjectTable::get();
    // Tweens that the completion callbacks make are not this kill's business.
    const size_t count = live_;
    for (size_t i = 0; i < count; ++i) {
        Record& t = records_[i];
        if (!t.running()) continue;
        bool match = (t.kind == Kind::Value) == value && t.target == target && t.alive(table);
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
    return killWhere(&target.transform, false, complete);
}

int TweenManager::kill(Component& target, bool complete) {
    return killWhere(&target, true, complete);
}

void TweenManager::killAll() {
    for (size_t i = 0; i < live_; ++i) {
        Record& t = records_[i];
        if (t.running()) finish(t, false);
    }
    release();
}

void TweenManager::reserve() {
    // Room for the tweens a level starts at once (the grades, the camera's
    // glides, the wiggles), made now rather than in the frame that asks.
    constexpr size_t kRoom = 64;
    if (records_.capacity() < live_ + kRoom) records_.reserve((live_ + kRoom) * 2);
    const size_t extrasInUse = extras_.size() - freeExtras_.size();
    if (extras_.capacity() < extrasInUse + kRoom) extras_.reserve((extrasInUse + kRoom) * 2);
    if (freeExtras_.capacity() < extras_.capacity()) freeExtras_.reserve(extras_.capacity());
}

void TweenManager::sceneUnloading() {
    Engine* e = Engine::current();
    if (!e || e->isQuitting()) {
        killAll();
        return;
    }
    const ObjectTable& table = ObjectTable::get();
    for (size_t i = 0; i < live_; ++i) {
        Record& t = records_[i];
        if (!t.running()) continue;
        const GameObject* o = !t.alive(table)         ? nullptr
                              : t.kind == Kind::Value ? t.component().owner()
                                                      : &t.transform().gameObject();
        if (!o || !survivesLoad(*o)) finish(t, false);
    }
    release();
}

// Once no walk is under way, the running records close ranks in their order and
// the finished ones stay behind them, for reuse.
void TweenManager::release() {
    if (depth_ > 0 || finished_ == 0) return;
    size_t keep = 0;
    for (size_t i = 0; i < live_; ++i) {
        Record& t = records_[i];
        if (t.running()) {
            if (keep != i) {
                records_[keep] = t;
                extras_[t.extra].record = static_cast<uint32_t>(keep);
            }
            ++keep;
            continue;
        }
        Extra& x = extras_[t.extra];
        x.onComplete = nullptr;
        x.owner.reset();
        x.serial = 0;
        freeExtras_.push_back(t.extra);
    }
    live_ = keep;
    finished_ = 0;
}

void TweenManager::clearCache() {
    records_.resize(live_);  // a walk under way reaches only records below live_
    while (!extras_.empty() && extras_.back().serial == 0) extras_.pop_back();
    freeExtras_.clear();
    for (size_t i = 0; i < extras_.size(); ++i) {
        if (extras_[i].serial == 0) freeExtras_.push_back(static_cast<uint32_t>(i));
    }
    if (records_.empty() && depth_ == 0) {
        records_.shrink_to_fit();
        extras_.shrink_to_fit();
        freeExtras_.shrink_to_fit();
    }
}

size_t TweenManager::activeCount() const {
    size_t n = 0;
    for (size_t i = 0; i < live_; ++i) n += records_[i].running() ? 1 : 0;
    return n;
}

size_t TweenManager::cachedCount() const {
    return records_.size() - live_;
}

TweenManager& tweens() {
    return engine().system<TweenManager>();
}

}  // namespace era
