// ui_widgets.cpp - a world-space element that faces the way the camera looks, and the
// wiggle of a button on every click.
#include "game/presentation/ui_widgets.h"

#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"

namespace game {

void UILookatCamera::Update() {
    era::Camera* camera = era::Camera::main();
    if (!camera) throw era::MissingReference("main camera");
    const glm::quat r = camera->gameObject().transform.rotation();
    transform().LookAt(transform().position() + r * glm::vec3(0.0f, 0.0f, 1.0f),
                       r * glm::vec3(0.0f, 1.0f, 0.0f));
}

void WiggleButtons::Awake() {
    buttonAnimate = gameObject().GetComponent<era::Button>();
    buttonAnimate.setLabel("buttonAnimate");
}

void WiggleButtons::Start() {
    buttonAnimate->AddListener(*this, [this] { TaskOnClick(); });
}

// Finishing a running wiggle first puts the scale back, so clicks never add up.
// Real time: the wiggle keeps its pace under slow motion.
void WiggleButtons::TaskOnClick() {
    era::tweens().kill(gameObject(), true);
    era::tweens().punchScale(gameObject(), glm::vec3(0.15f), 0.15f, 10, 1.0f).SetUpdate(true);
}

}  // namespace game
