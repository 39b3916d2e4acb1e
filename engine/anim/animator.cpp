// animator.cpp - state choice, clip sampling, cross-fades and clip events.
#include "engine/anim/animator.h"

#include "engine/core/guard.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace era {

namespace {

// Shorter clips than this cannot loop: the wrap count would explode.
constexpr float kMinLoopLength = 1e-4f;

// Prefers the world of the component's own object and falls back to the engine running on this
// thread. The result can still be null, so the scene hooks test it before they look for the
// animation system.
Engine* engineOf(const Component& c) {
    if (c.owner() && c.owner()->world) return c.owner()->world;
    return Engine::current();
}

// The two keys around `t` and how far between them (0..1, already eased).
void bracket(const std::vector<glm::vec4>& keys, float t, bool smooth, const glm::vec4*& a,
             const glm::vec4*& b, float& u) {
    // Finds the first key strictly later than t, so a key exactly at t becomes the start of its
    // span. With keys at 0, 1 and 2 and t = 1, a is the key at 1, b the key at 2 and u is 0. Keys
    // must be ascending and not empty; applyPose skips empty tracks before calling.
    auto later = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const glm::vec4& k) { return time < k.x; });
    if (later == keys.begin()) {
        a = b = &keys.front();
        u = 0.0f;
        return;
    }
    // At or past the last key its value is held. Nothing blends from the last key back to the
    // first, so a looping clip is seamless only if those two keys match.
    if (later == keys.end()) {
        a = b = &keys.back();
        u = 0.0f;
        return;
    }
    a = &*(later - 1);
    b = &*later;
    float span = b->x - a->x;
    u = span > 0.0f ? std::clamp((t - a->x) / span, 0.0f, 1.0f) : 1.0f;
    // Smoothstep leaves 0 and 1 where they are and flattens the motion at each key: a u of 0.25
    // becomes 0.0625 * 2.5 = 0.15625.
    if (smooth) u = u * u * (3.0f - 2.0f * u);
}

enum class Property { Rotation, Position, Scale, Unknown };

Property propertyOf(const std::string& name) {
    if (name == "rotation") return Property::Rotation;
    if (name == "position") return Property::Position;
    if (name == "scale") return Property::Scale;
    return Property::Unknown;
}

}  // namespace

// ---- Parameters ---------------------------------------------------------------

void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }

// A parameter that was never set reads as false. Looking it up with find keeps the query from
// adding an entry, which would change what HasParameter answers.
bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// A trigger already waiting is not queued twice, so setting it repeatedly before an update starts
// its state once. The list keeps the order of setting, and advance tries the oldest first.
void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end()) {
        triggers_.push_back(name);
    }
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}

// Counts declared bools and those given a value by SetBool; waiting triggers are not looked at.
bool Animator::HasParameter(const std::string& name) const {
    return parameters.Contains(name) || bools_.count(name) != 0;
}

// ---- Registration -------------------------------------------------------------

void Animator::onEnterScene() {
    // The tables a state change fills, sized now rather than in that frame.
    auto& cache = targets_.value;
    cache.resize(static_cast<size_t>(clips.Count()));
    size_t most = 0;
    for (int i = 0; i < clips.Count(); ++i) {
        const size_t n = static_cast<size_t>(clips.at(i).tracks.Count());
        // Rows that already have the right size keep the targets they have resolved.
        if (cache[static_cast<size_t>(i)].size() != n) cache[static_cast<size_t>(i)].assign(n, {});
        most = std::max(most, n);
    }
    startPose_.reserve(most);
    triggers_.reserve(8);  // a trigger set in a frame waits here; its name fits a string's own room
    size_t events = 0;
    // Twice the largest event count is kept ready because a step that wraps can reach the same
    // event in two passes. In a clip of length 1, a step from 0.9 to 1.95 fires an event at 0.95
    // twice. Longer steps make fireEvents grow the list.
    for (int i = 0; i < clips.Count(); ++i) events = std::max(events, clips.at(i).events.vector().size());
    while (due_.size() < 2 * events) due_.emplace_back().method.reserve(32);
    Engine* e = engineOf(*this);
    if (auto* s = e ? e->findSystem<AnimationSystem>() : nullptr) s->animators.add(this);
}

void Animator::onLeaveScene() {
    Engine* e = engineOf(*this);
    if (auto* s = e ? e->findSystem<AnimationSystem>() : nullptr) {
        s->animators.remove(this);
    }
}

// ---- States -------------------------------------------------------------------

bool Animator::conditionsHold(const AnimState& state) const {
    // An empty list holds, so a trigger state without conditions needs only its trigger. A
    // condition that asks for false also holds for a parameter nobody has set.
    for (const AnimCondition& c : state.conditions) {
        if (GetBool(c.parameter) != c.value) return false;
    }
    return true;
}

// List order is priority: if Walk asks for "walk" and a later Run asks for "walk" and "run", Walk
// wins even when both are set. Trigger states are passed over here. With no match and no fallback
// the result is -1, and advance keeps the state it has.
int Animator::chooseState() const {
    int fallback = -1;
    for (int i = 0; i < states.Count(); ++i) {
        const AnimState& s = states.at(i);
        if (!s.trigger.empty()) continue;
        if (s.conditions.empty()) {
            if (fallback < 0) fallback = i;
        } else if (conditionsHold(s)) {
            return i;
        }
    }
    return fallback;
}

// Makes a state current and rewinds it, without posing anything; advance does that later in the
// same update. The index must be valid, as both callers ensure.
void Animator::enter(int index, bool fade) {
    const AnimState& s = states.at(index);
    stateIndex_ = index;
    current_ = s.name;
    // A non-empty name here stops advance from choosing by the bools until the clip has ended.
    oneShot_ = s.trigger.empty() ? std::string() : s.name;
    stateTime_ = 0.0f;
    fresh_ = true;
    clipIndex_ = -1;
    for (int i = 0; i < clips.Count(); ++i) {
        if (clips.at(i).name == s.clip) {
            clipIndex_ = i;
            break;
        }
    }
    if (clipIndex_ < 0 && !s.clip.empty()) warnOnce("state \"" + s.name + "\" has no clip \"" + s.clip + "\"");

    // The pose the fade starts from: where each track's object is now.
    startPose_.clear();
    // The start pose is read from the live transforms, so a change in the middle of a fade
    // continues from the half-blended pose without a jump.
    if (clipIndex_ >= 0) {
        const AnimClip& clip = clips.at(clipIndex_);
        startPose_.resize(static_cast<size_t>(clip.tracks.Count()));
        for (int j = 0; j < clip.tracks.Count(); ++j) {
            GameObject* target = trackTarget(clipIndex_, j);
            // The entry stays at its default rather than being dropped, since startPose_ is
            // indexed by track number.
            if (!target) continue;
            TrackPose& p = startPose_[static_cast<size_t>(j)];
            switch (propertyOf(clip.tracks.at(j).property)) {
                case Property::Rotation: p.rot = target->transform.localRotation; break;
                case Property::Position: p.vec = target->transform.localPosition; break;
                case Property::Scale: p.vec = target->transform.localScale; break;
                case Property::Unknown: break;
            }
        }
    }
    // A total of zero, also the result of a negative blend, makes applyPose use the new clip at
    // full weight at once.
    blendTotal_ = fade ? std::max(0.0f, s.blend) : 0.0f;
    blendLeft_ = blendTotal_;
}

// ---- Playback -----------------------------------------------------------------

void Animator::advance(float dt) {
    // Order matters here: pick the state, step the fade and the clock, pose the objects, then fire
    // events, so that event handlers see the new pose.
    if (!owner() || states.empty()) return;
    bool hadState = stateIndex_ >= 0;

    // A set trigger starts its one-shot state; otherwise the bools choose,
    // unless a one-shot is still playing.
    int triggered = -1;
    // Takes at most one trigger per update. One whose conditions fail stays in the list and the
    // next is tried, so it can still start its state later. Erasing inside the loop is sound
    // because both loops end right after it.
    for (size_t t = 0; t < triggers_.size() && triggered < 0; ++t) {
        for (int i = 0; i < states.Count(); ++i) {
            const AnimState& s = states.at(i);
            if (s.trigger == triggers_[t] && conditionsHold(s)) {
                triggered = i;
                triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(t));
                break;
            }
        }
    }
    // A trigger is accepted even while a one-shot plays: it cuts that one short, or restarts it if
    // it is the same state.
    if (triggered >= 0) {
        enter(triggered, hadState);
    } else if (oneShot_.empty()) {
        int chosen = chooseState();
        // Re-entering the current state would rewind it every update. After a one-shot,
        // stateIndex_ still points at the trigger state, so any chosen state differs and is
        // entered; if none is chosen, the last pose stays.
        if (chosen >= 0 && chosen != stateIndex_) enter(chosen, hadState);
    }
    if (stateIndex_ < 0) return;

    // The fade runs on dt alone, unaffected by the state's speed. It also steps in the update that
    // enters the state, so the first pose already leans towards the new clip.
    if (blendLeft_ > 0.0f) blendLeft_ = std::max(0.0f, blendLeft_ - dt);
    if (clipIndex_ < 0) {
        oneShot_.clear();  // nothing to play once
        fresh_ = false;
        return;
    }

    const AnimClip& clip = clips.at(clipIndex_);
    // A negative speed counts as zero, so playback can stop but not run backwards.
    float speed = std::max(0.0f, states.at(stateIndex_).speed);
    float length = std::max(0.0f, clip.length);
    bool oneShot = !oneShot_.empty();
    // A one-shot ignores the clip's loop flag, otherwise it would have no end and the bools would
    // never choose again.
    bool loop = clip.loop && !oneShot && length >= kMinLoopLength;
    float from = stateTime_;
    float to = from + dt * speed;
    bool includeFrom = std::exchange(fresh_, false);

    if (loop) {
        // Only the stored time wraps. With length 2, a step from 1.9 to 2.1 stores 0.1, while `to`
        // stays 2.1 so that fireEvents can see the loop point was crossed.
        stateTime_ = std::fmod(to, length);
    } else {
        // Once the end is reached, later updates have from equal to to, an empty interval, so
        // events at the end do not repeat.
        to = std::min(to, length);
        stateTime_ = to;
    }
    applyPose(stateTime_);

    // Events last: they may change parameters or the clip lists themselves.
    bool ended = oneShot && stateTime_ >= length;
    if (!clip.events.empty()) fireEvents(clip, from, to, includeFrom, loop);
    if (ended) oneShot_.clear();
}

// Resolves a track's path to an object and remembers it in targets_. A cached reference that no
// longer yields an object leads to a new walk, so a replaced child of the same name is found
// again.
GameObject* Animator::trackTarget(int clip, int track) {
    auto& cache = targets_.value;
    if (cache.size() != static_cast<size_t>(clips.Count())) cache.resize(static_cast<size_t>(clips.Count()));
    auto& row = cache[static_cast<size_t>(clip)];
    const AnimClip& c = clips.at(clip);
    if (row.size() != static_cast<size_t>(c.tracks.Count())) row.assign(static_cast<size_t>(c.tracks.Count()), {});
    Ref<GameObject>& ref = row[static_cast<size_t>(track)];
    if (GameObject* o = ref.get()) return o;

    // Walk the path's names down from the animator's object.
    const std::string& path = c.tracks.at(track).path;
    GameObject* o = owner();
    size_t start = 0;
    // "Hips/Leg L" is cut into "Hips" (0 to 4) and "Leg L" (5 to 10). An empty path skips the loop
    // and yields the animator's own object; a missing child makes o null and ends the walk. Among
    // children with the same name the first wins.
    while (o && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + start, end - start);
        GameObject* next = nullptr;
        for (Transform* child : o->transform.children()) {
            if (child->gameObject().name == part) {
                next = &child->gameObject();
                break;
            }
        }
        o = next;
        start = end + 1;
    }
    if (!o) {
        // The failure is not cached: the walk is repeated on later updates, so an object added
        // afterwards is picked up.
        warnOnce("clip \"" + c.name + "\" animates \"" + path + "\", which is not below it");
        return nullptr;
    }
    ref = o;
    return o;
}

namespace {
// True once any rigid body in the scene is simulated (a released ragdoll): only
// then do tracks need to look for bodies the simulation owns.
bool anyFreeBody() {
    Engine* e = Engine::current();
    Physics* physics = e ? e->findSystem<Physics>() : nullptr;
    // Without a physics system nothing is simulated, and applyPose can skip the body lookup for
    // its tracks.
    if (!physics) return false;
    for (const Rigidbody* b : physics->bodies) {
        if (!b->isKinematic) return true;
    }
    return false;
}
}  // namespace

void Animator::applyPose(float clipTime) {
    const AnimClip& clip = clips.at(clipIndex_);
    const bool checkBodies = anyFreeBody();
    // Weight of the new clip. With a blend of 0.2 and 0.15 left it is 1 - 0.15 / 0.2 = 0.25. The
    // test on the total avoids dividing zero by zero when there is no fade.
    float w = blendTotal_ > 0.0f ? 1.0f - blendLeft_ / blendTotal_ : 1.0f;
    for (int j = 0; j < clip.tracks.Count(); ++j) {
        const AnimTrack& track = clip.tracks.at(j);
        const std::vector<glm::vec4>& keys = track.keys.vector();
        if (keys.empty()) continue;
        GameObject* target = trackTarget(clipIndex_, j);
        if (!target) continue;
        // A simulated body moves by physics; posing it would pin a flying ragdoll in place.
        if (checkBodies) {
            const Rigidbody* body = target->GetComponent<Rigidbody>();
            if (body && !body->isKinematic) continue;
        }
        const glm::vec4 *a = nullptr, *b = nullptr;
        float u = 0.0f;
        bracket(keys, clipTime, clip.smooth, a, b, u);
        // A track added to the clip since the state was entered has no start pose and takes the
        // clip's value without fading.
        const TrackPose* start = static_cast<size_t>(j) < startPose_.size() ? &startPose_[static_cast<size_t>(j)] : nullptr;
        bool fading = w < 1.0f && start;
        Transform& t = target->transform;
        switch (propertyOf(track.property)) {
            case Property::Rotation: {
                // Slerp takes the shorter way round: keys at 0 and 270 degrees about one axis turn
                // 90 degrees backwards. A full turn needs keys less than 180 degrees apart.
                glm::quat q = glm::slerp(Transform::fromEuler(glm::vec3(a->y, a->z, a->w)),
                                         Transform::fromEuler(glm::vec3(b->y, b->z, b->w)), u);
                // The blend starts from the stored pose, not the current one, so w alone sets the
                // progress and nothing accumulates between updates.
                t.localRotation = glm::normalize(fading ? glm::slerp(start->rot, q, w) : q);
                break;
            }
            case Property::Position: {
                glm::vec3 v = glm::mix(glm::vec3(a->y, a->z, a->w), glm::vec3(b->y, b->z, b->w), u);
                t.localPosition = fading ? glm::mix(start->vec, v, w) : v;
                break;
            }
            case Property::Scale: {
                glm::vec3 v = glm::mix(glm::vec3(a->y, a->z, a->w), glm::vec3(b->y, b->z, b->w), u);
                t.localScale = fading ? glm::mix(start->vec, v, w) : v;
                break;
            }
            case Property::Unknown:
                warnOnce("clip \"" + clip.name + "\" keys an unknown property \"" + track.property + "\"");
                break;
        }
    }
}

// Fires the events whose time lies in (from, to] ([from, to] on a state's first
// update), where `to` runs past the clip's length when a looping clip wraps.
void Animator::fireEvents(const AnimClip& clip, float from, float to, bool includeFrom, bool loop) {
    float length = std::max(0.0f, clip.length);
    // One pass per loop the step touches. With length 2, from 1.9 and to 4.5 there are three
    // passes, and an event at 0.2 is tested at 0.2, 2.2 and 4.2; the last two fire. Looping
    // implies at least kMinLoopLength, so the division is sound.
    int passes = loop ? static_cast<int>(std::floor(to / length)) + 1 : 1;
    // Copy the due events first: an event may edit the list it comes from.
    std::vector<DueEvent> nested;
    // The outer call is still walking due_ and passing its strings by reference, so a nested call
    // must not overwrite them.
    std::vector<DueEvent>& due = firing_ == 0 ? due_ : nested;
    size_t count = 0;
    for (const AnimEvent& e : clip.events) {
        // Events authored outside the clip are pulled to its nearest end, so one placed past the
        // length still fires.
        float at = std::clamp(e.time, 0.0f, length);
        for (int k = 0; k < passes; ++k) {
            float t = at + static_cast<float>(k) * length;
            // Leaving out the start keeps an event on the border of two updates from firing twice:
            // a step ending at 0.5 fires it, the one starting at 0.5 does not.
            bool after = includeFrom ? t >= from : t > from;
            if (!after || t > to) continue;
            // The list is never shrunk; count marks the entries in use, and older strings are
            // overwritten so their storage is reused.
            if (count == due.size()) due.emplace_back();
            due[count].time = t;
            due[count].method.assign(e.method);
            ++count;
        }
    }
    // By time, ties in list order: an insertion sort, stable and with no buffer.
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && due[j].time < due[j - 1].time; --j) std::swap(due[j], due[j - 1]);
    }
    // The destructor lowers the depth even if an exception leaves the loop; a depth stuck above
    // zero would keep later calls off due_.
    struct Firing {
        int& depth;
        explicit Firing(int& d) : depth(d) { ++depth; }
        ~Firing() { --depth; }
    } firing(firing_);
    // From here on the clip must not be read, since a handler may change the lists it lives in.
    for (size_t i = 0; i < count; ++i) callEvent(due[i].method);
}

// Only the first component that has the method is called, in component order; a name nobody has is
// logged once and skipped.
void Animator::callEvent(const std::string& method) {
    GameObject& o = gameObject();
    for (size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        const auto& methods = c->methodTable().methods;
        auto it = methods.find(method);
        if (it == methods.end()) continue;
        runAs(c, "animation event", [&] { it->second(*c); }, engineOf(*this));
        return;
    }
    warnOnce("no component has the method \"" + method + "\" for an animation event");
}

// Compares the whole text, so each distinct problem is logged once per animator instead of on
// every update that meets it.
void Animator::warnOnce(const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
    warned_.push_back(message);
    log().warning((owner() ? owner()->path() : std::string("(animator)")) + ": animator: " + message);
}

// ---- System -------------------------------------------------------------------

void AnimationSystem::lateStep(const Time& time) {
    // An event may create objects with animators of their own: they start next frame.
    animators.walk([&](Animator* a) {
        GameObject* o = a->owner();
        if (!a->enabled || !o || o->pendingDestroy || !o->activeInHierarchy()) return;
        // On the unscaled clock an animator is unaffected by the time scale.
        float dt = a->updateInRealTime ? time.unscaledDeltaTime : time.deltaTime;
        guarded(a, "animation", [&] { a->advance(dt); });
    });
}

}  // namespace era
