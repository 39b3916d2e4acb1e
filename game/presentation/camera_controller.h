// camera_controller.h - the camera rig: the follow step and the four camera stages
// (zoom-in, zoom-out, final, grade) that pace the checkpoint cycle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"
#include "game/model/records.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>

namespace game {

class CameraController : public era::Component {
public:
    ERA_COMPONENT(CameraController)

    Ref<GameObject> targetObject;        // no operation uses it
    bool followOnlyZ = false;
    bool lookAt = false;
    float smoothSpeed = 1.0f;
    glm::vec3 offsetIncrease{0.0f};
    Ref<GameObject> camFollow;
    float shakeDuration = 0.2f;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1.0f;
    Ref<GameObject> zoomIN;
    Ref<GameObject> zoomOUT;
    Ref<GameObject> finalCamPos;
    Ref<GameObject> gradeCam;
    float zoomingTime = 0.0f;
    glm::vec3 zoomInOffset{0.0f};        // runtime: stage positions taken at start
    glm::vec3 zoomOutOffset{0.0f};
    glm::vec3 finalCamOffset{0.0f};
    glm::vec3 gradeCamOffset{0.0f};
    bool allowFollow = false;
    // Optional: a glide between stages keeps the couple in view. It rises
    // glideLift over them in an arc and faces glideLook (a point in the
    // target's frame), fully at its start and handing over to the stage's own
    // turn by its end. Off, a glide runs and turns straight from one stage to
    // the next, so a half turn between a front and a back stage passes through
    // the couple looking sideways at the street.
    bool glideLooks = false;
    glm::vec3 glideLook{0.0f};
    float glideLift = 0.0f;  // metres the looking glide's arc rises at its middle
    static thread_local Ref<CameraController> instance;
    Ref<GameObject> target;              // the transform whose local frame holds the follow point
    glm::vec3 offset{0.0f};              // runtime: the follow point in the target's frame
    glm::vec3 originalPos{0.0f};         // runtime

    template <class V>
    void visit(V& v) {
        v("targetObject", targetObject);
        v("followOnlyZ", followOnlyZ);
        v("lookAt", lookAt);
        v("smoothSpeed", smoothSpeed);
        v("offsetIncrease", offsetIncrease);
        v("camFollow", camFollow);
        v("shakeDuration", shakeDuration);
        v("shakeAmount", shakeAmount);
        v("decreaseFactor", decreaseFactor);
        v("zoomIN", zoomIN);
        v("zoomOUT", zoomOUT);
        v("finalCamPos", finalCamPos);
        v("gradeCam", gradeCam);
        v("zoomingTime", zoomingTime);
        v("allowFollow", allowFollow);
        v("target", target);
        v("glideLooks", glideLooks);
        v("glideLook", glideLook);
        v("glideLift", glideLift);
    }
    template <class M>
    static void methods(M& m) {
        m.method("ZoomOutInvoke", &CameraController::ZoomOutInvoke);
        m.method("AllowCameraFollow", &CameraController::AllowCameraFollow);
        m.method("ZoomInCamera", &CameraController::ZoomInCamera);
        m.method("ZoomOutCamera", &CameraController::ZoomOutCamera);
        m.method("FinalCam", &CameraController::FinalCam);
        m.method("GradeCamera", &CameraController::GradeCamera);
        m.method("Shake", &CameraController::Shake);
        m.method("IncreaseOffset", &CameraController::IncreaseOffset);
        m.method("DecreaseOffset", &CameraController::DecreaseOffset);
        m.method("StopFollow", &CameraController::StopFollow);
        m.method("UpdateCameraPos", &CameraController::UpdateCameraPos);
    }

    void Awake() override { instance = this; }
    void Start() override;
    void Update() override;  // the follow step
    // The looking glide's step (a tween moves progress 0..1, eased).
    void StepGlide(float progress);
    float glideProgress() const { return glideProgress_; }

    void ZoomInCamera();
    void ZoomOutCamera();
    void FinalCam();
    void GradeCamera();
    void Shake();
    void MoveCamera(GameObject& Target);
    // Coordinates of `position` along origin's normalised right, up and forward axes.
    static glm::vec3 getRelativePosition(const GameObject& origin, const glm::vec3& position);
    void IncreaseOffset();
    void DecreaseOffset();
    void SetTarget(GameObject& NewTarget);
    void StopFollow();
    void UpdateCameraPos();

private:
    void FollowStep();
    void ZoomOutInvoke();
    void AllowCameraFollow();
    era::Routine ShakeCamera();
    // Attaches the camera to the stage object and glides it onto it.
    void StageGlide(GameObject& stage, const glm::vec3& storedOffset, std::function<void()> onDone);
    float glideProgress_ = 0.0f;
    glm::vec3 glideFromPosition_{0.0f};
    glm::quat glideFromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
