// animator.h - animators: bool parameters, triggers, states with keyed clips, clip events.
//
// An animator drives the local poses of objects below its own object. Its states
// are authored in the scene file and chosen every update:
//   - a state with conditions plays while all of them hold; the first such state
//     in list order wins;
//   - a state without conditions is the fallback when no conditioned state holds;
//   - a trigger state plays its clip once when its trigger is set (and its
//     conditions, if any, hold); the trigger is consumed as the state starts.
//     When the clip ends the animator goes back to the state the bools choose.
// Changing state cross-fades over the new state's `blend` seconds, from the pose
// the objects had to the new clip (the very first state starts without a fade).
// A clip event calls the named method (methods() in component.h) on the first
// component of the animator's own object that has it, inside the fault guard,
// each time playback passes its time, including across a loop.
// Switching an animator off (enabled = false) freezes the pose where it is and
// fires no events. The AnimationSystem advances animators after the frame steps.
// An object with a simulated (non-kinematic) rigid body is left to the physics,
// so a released ragdoll flies instead of holding its animated pose.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/list.h"
#include "engine/core/field_visit.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <map>
#include <string>
#include <vector>

namespace era {

// One keyed property of one object below the animator.
struct AnimTrack {
    std::string path;      // below the animator's object, "Hips/Leg L"; empty: the object itself
    std::string property;  // "rotation" (Euler degrees), "position" or "scale"
    List<glm::vec4> keys;  // (time, x, y, z), times ascending
    template <class V>
    void visit(V& v) {
        v("path", path);
        v("property", property);
        v("keys", keys);
    }
};

struct AnimEvent {
    float time = 0.0f;
    std::string method;
    template <class V>
    void visit(V& v) {
        v("time", time);
        v("method", method);
    }
};

struct AnimClip {
    std::string name;
    float length = 1.0f;
    bool loop = true;
    bool smooth = true;  // smoothstep between keys instead of straight lines
    List<AnimTrack> tracks;
    List<AnimEvent> events;
    template <class V>
    void visit(V& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("smooth", smooth);
        v("tracks", tracks);
        v("events", events);
    }
};

struct AnimCondition {
    std::string parameter;
    bool value = true;
    template <class V>
    void visit(V& v) {
        v("parameter", parameter);
        v("value", value);
    }
};

struct AnimState {
    std::string name;
    std::string clip;
    List<AnimCondition> conditions;
    std::string trigger;   // set: a one-shot state entered when this trigger is set
    float blend = 0.2f;
    float speed = 1.0f;
    template <class V>
    void visit(V& v) {
        v("name", name);
        v("clip", clip);
        v("conditions", conditions);
        v("trigger", trigger);
        v("blend", blend);
        v("speed", speed);
    }
};

class Animator : public Component {
public:
    ERA_COMPONENT(Animator)
    List<AnimClip> clips;
    List<AnimState> states;
    List<std::string> parameters;  // bool parameters, false at start
    bool updateInRealTime = false;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(const std::string& name) const;
    // The state playing now ("" before the first update).
    const std::string& currentState() const { return current_; }

    template <class V>
    void visit(V& v) {
        v("clips", clips);
        v("states", states);
        v("parameters", parameters);
        v("updateInRealTime", updateInRealTime);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

    // Advances playback by dt seconds (whether or not enabled: the animation
    // system checks that); the animation system calls it after the frame steps.
    void advance(float dt);

private:
    // Runtime caches that a copy must rebuild for its own hierarchy.
    template <class T>
    struct Fresh {
        T value;
        Fresh() = default;
        Fresh(const Fresh&) {}
        Fresh& operator=(const Fresh&) { return *this; }
    };
    struct TrackPose {
        glm::vec3 vec{0.0f};
        glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    };

    int chooseState() const;
    bool conditionsHold(const AnimState& state) const;
    void enter(int state, bool fade);
    GameObject* trackTarget(int clip, int track);
    void applyPose(float clipTime);
    void fireEvents(const AnimClip& clip, float from, float to, bool includeFrom, bool loop);
    void callEvent(const std::string& method);
    void warnOnce(const std::string& message);

    std::map<std::string, bool> bools_;
    std::vector<std::string> triggers_;
    std::string current_;
    std::string oneShot_;  // trigger state playing, if any
    int stateIndex_ = -1;
    int clipIndex_ = -1;
    bool fresh_ = false;   // nothing played yet in this state: an event at 0 is due
    float stateTime_ = 0.0f;
    float blendLeft_ = 0.0f;
    float blendTotal_ = 0.0f;
    std::vector<TrackPose> startPose_;  // per track of the current clip, at the state change
    // The events due in an update, copied (an event may edit the list it comes
    // from); entries and their names are kept for the next update.
    struct DueEvent {
        float time = 0.0f;
        std::string method;
    };
    std::vector<DueEvent> due_;
    int firing_ = 0;  // fireEvents under way: an event that fires more uses a list of its own
    Fresh<std::vector<std::vector<Ref<GameObject>>>> targets_;  // [clip][track]
    std::vector<std::string> warned_;
};

class AnimationSystem : public System {
public:
    void lateStep(const Time& time) override;
    WalkedList<Animator*> animators;
};

}  // namespace era
