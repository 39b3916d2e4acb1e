// camera_controller.cpp - the follow step and the four camera stages that pace a level.
#include "game/presentation/camera_controller.h"

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"

#include <algorithm>
#include <cmath>

namespace game {

thread_local Ref<CameraController> CameraController::instance = Ref<CameraController>::named("CameraController.instance");

void CameraController::Start() {
    // Stage positions, read once, serve as follow points in the target's frame.
    zoomInOffset = zoomIN->transform.position();
    zoomOutOffset = zoomOUT->transform.position();
    finalCamOffset = finalCamPos->transform.position();
    gradeCamOffset = gradeCam->transform.position();
    offset = zoomOutOffset;
    // The glides parent the camera under each stage in turn: room for it now.
    for (GameObject* stage : {zoomIN.get(), zoomOUT.get(), finalCamPos.get(), gradeCam.get()}) {
        stage->transform.reserveChildren(static_cast<size_t>(stage->transform.childCount()) + 1);
    }
}

// The follow step: close in on the point held at `offset` in the target's frame.
void CameraController::Update() {
    if (allowFollow) FollowStep();
}

void CameraController::FollowStep() {
    const glm::vec3 follow = target->transform.TransformPoint(offset);
    era::Transform& cam = transform();
    const glm::vec3 now = cam.position();
    const float t = std::clamp(smoothSpeed, 0.0f, 1.0f);  // once per frame, not per second
    glm::vec3 next = now;
    next.z = now.z + (follow.z - now.z) * t;
    if (!followOnlyZ) {
        next.x = now.x + (follow.x - now.x) * t;
        next.y = now.y + (follow.y - now.y) * t;
    }
    cam.setPosition(next);
    if (lookAt) {
        const glm::vec3 placed = cam.position();
        const glm::vec3 look = camFollow->transform.position();
        cam.LookAt(placed + (look - placed) * t, glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

// ---- Stages

namespace {
// The looking glide's progress, moved by a tween so it keeps the tween's pace,
// ease and completion; each step places and turns the camera.
const era::TweenProperty kGlideProgress{
    [](const era::Component& c) { return static_cast<const CameraController&>(c).glideProgress(); },
    [](era::Component& c, float p) { static_cast<CameraController&>(c).StepGlide(p); }};
}  // namespace

void CameraController::StageGlide(GameObject& stage, const glm::vec3& storedOffset,
                                  std::function<void()> onDone) {
    offset = storedOffset;
    transform().SetParent(&stage.transform, true);
    if (glideLooks) {
        glideFromPosition_ = transform().localPosition;
        glideFromRotation_ = transform().localRotation;
        glideProgress_ = 0.0f;
        era::TweenHandle glide = era::tweens().value(*this, kGlideProgress, 1.0f, zoomingTime);
        if (onDone) glide.OnComplete(std::move(onDone));
        return;
    }
    era::tweens().localMove(gameObject(), glm::vec3(0.0f), zoomingTime);
    era::TweenHandle turn = era::tweens().localRotate(gameObject(), glm::vec3(0.0f), zoomingTime);
    if (onDone) turn.OnComplete(std::move(onDone));
}

// A glide that keeps the couple in view: the straight path rises in an arc over
// them (a straight one between a front and a back stage passes through them),
// and the turn faces them fully at the start (the follow step may already have
// carried the camera past them along z), handing over to the stage's by the end.
void CameraController::StepGlide(float progress) {
    glideProgress_ = progress;
    const float e = std::clamp(progress, 0.0f, 1.0f);
    era::Transform& cam = transform();
    cam.localPosition = glideFromPosition_ * (1.0f - e);
    cam.localRotation = glm::slerp(glideFromRotation_, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), e);
    if (e >= 1.0f) return;
    const float arc = std::sin(3.14159265f * e);
    cam.setPosition(cam.position() + glm::vec3(0.0f, glideLift * arc, 0.0f));
    const glm::quat straight = cam.rotation();
    cam.LookAt(target->transform.TransformPoint(glideLook), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat facing = cam.rotation();
    cam.setRotation(glm::slerp(straight, facing, 1.0f - e * e * e * e));
}

// Checkpoint touched: zoom in, then open the choice once the zoom time is over.
void CameraController::ZoomInCamera() {
    StageGlide(*zoomIN, zoomInOffset, nullptr);
    Invoke("ZoomOutInvoke", zoomingTime);
}

// Choice over: back to the following position, then let the runner walk on.
void CameraController::ZoomOutCamera() {
    StageGlide(*zoomOUT, zoomOutOffset, nullptr);
    Invoke("AllowCameraFollow", zoomingTime);
}

// Last choice over: hold the camera for the last stretch, which runs faster.
void CameraController::FinalCam() {
    allowFollow = false;
    StageGlide(*finalCamPos, finalCamOffset, [] { PlayerController::instance->SetSpeed(1.5f); });
}

// Finish: hold the camera on the couple, then show the grades.
void CameraController::GradeCamera() {
    allowFollow = false;
    StageGlide(*gradeCam, gradeCamOffset, [] { UIController::instance->SetFinalGradesUI(); });
}

void CameraController::ZoomOutInvoke() {
    PlayerController::instance->CheckPointsControl();
    allowFollow = true;
}

void CameraController::AllowCameraFollow() {
    allowFollow = true;
    PlayerController::instance->EndCheckPoint();
}

// ---- Shake

void CameraController::Shake() {
    originalPos = transform().position();
    StartCoroutine(ShakeCamera());
}

// The camera is left where the last shake frame put it.
era::Routine CameraController::ShakeCamera() {
    float remaining = shakeDuration;
    while (remaining > 0.0f) {
        transform().localPosition = originalPos + era::random().insideUnitSphere() * shakeAmount;
        remaining -= era::time().deltaTime * decreaseFactor;
        co_await era::next_frame();
    }
}

// ---- Targets and offsets

void CameraController::MoveCamera(GameObject& Target) {
    target = &Target;
    offset = Target.transform.InverseTransformPoint(transform().position());
    transform().setPosition(target->transform.TransformPoint(offset));
    allowFollow = true;
}

// Unlike InverseTransformPoint this ignores the origin's scale.
glm::vec3 CameraController::getRelativePosition(const GameObject& origin,
                                                const glm::vec3& position) {
    const glm::vec3 d = position - origin.transform.position();
    return glm::vec3(glm::dot(d, glm::normalize(origin.transform.right())),
                     glm::dot(d, glm::normalize(origin.transform.up())),
                     glm::dot(d, glm::normalize(origin.transform.forward())));
}

void CameraController::IncreaseOffset() { offset += offsetIncrease; }

void CameraController::DecreaseOffset() { offset -= offsetIncrease; }

void CameraController::SetTarget(GameObject& NewTarget) { target = &NewTarget; }

void CameraController::StopFollow() { allowFollow = false; }

void CameraController::UpdateCameraPos() { ZoomOutCamera(); }

}  // namespace game
