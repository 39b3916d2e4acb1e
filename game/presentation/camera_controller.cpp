// camera_controller.cpp - the follow step and the four camera stages that pace a level.
#include "game/presentation/camera_controller.h"

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"

#include <algorithm>

namespace game {

thread_local Ref<CameraController> CameraController::instance = Ref<CameraController>::named("CameraController.instance");

void CameraController::Start() {
    // Stage positions, read once, serve as follow points in the target's frame.
    zoomInOffset = zoomIN->transform.position();
    zoomOutOffset = zoomOUT->transform.position();
    finalCamOffset = finalCamPos->transform.position();
    gradeCamOffset = gradeCam->transform.position();
    offset = zoomOutOffset;
}

// The follow step: close in on the point held at `offset` in the target's frame.
void CameraController::Update() {
    if (!allowFollow) return;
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

void CameraController::StageGlide(GameObject& stage, const glm::vec3& storedOffset,
                                  std::function<void()> onDone) {
    offset = storedOffset;
    transform().SetParent(&stage.transform, true);
    era::tweens().localMove(gameObject(), glm::vec3(0.0f), zoomingTime);
    era::TweenHandle turn = era::tweens().localRotate(gameObject(), glm::vec3(0.0f), zoomingTime);
    if (onDone) turn.OnComplete(std::move(onDone));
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
