// Animators and rigid bodies: what the simulation owns, the animator leaves alone.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/core/log.h"
#include "engine/serialize/registry.h"

#include <gtest/gtest.h>

namespace {

// Runs one body under an animator for a frame as kinematic and a frame as simulated, to show that
// the clip sets the position only in the first case.
TEST(AnimatorAndPhysics, aSimulatedBodyIsNotPosedWhileAKinematicOneIs) {
    era::ComponentRegistry reg;
    era::Engine e(reg);
    e.addSystem(std::make_unique<era::Physics>());
    e.addSystem(std::make_unique<era::AnimationSystem>());
    era::log().setQuiet(true);
    era::GameObject& root = e.createObject("Figure");
    era::GameObject& arm = e.createObject("Arm", &root);
    auto& body = arm.AddComponent<era::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& anim = root.AddComponent<era::Animator>();
    era::AnimClip clip;
    clip.name = "raise";
    clip.length = 1.0f;
    era::AnimTrack track;
    track.path = "Arm";
    track.property = "position";
    // A key is a time followed by x, y and z. Both keys hold y at 2, so the expected height does
    // not depend on the clip time.
    track.keys = era::List<glm::vec4>{{0, 0, 2, 0}, {1, 0, 2, 0}};
    clip.tracks.Add(track);
    anim.clips.Add(clip);
    era::AnimState state;
    state.name = "Raise";
    state.clip = "raise";
    anim.states.Add(state);

    e.frame(1.0 / 30);
    EXPECT_FLOAT_EQ(arm.transform.localPosition.y, 2.0f) << "a kinematic body follows the clip";

    body.isKinematic = false;
    // Height 5 is well away from the clip's 2, and gravity is off, so the 4.0 limit below tells a
    // body left alone from one pulled back to the clip.
    arm.transform.localPosition = {0, 5, 0};
    e.frame(1.0 / 30);
    EXPECT_GT(arm.transform.localPosition.y, 4.0f) << "a simulated body keeps what physics gave it";
}

}  // namespace
