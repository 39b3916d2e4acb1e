// player_controller.h - the runner: the walk, the checkpoint cycle with slow motion and
// the timer bar, dressing and judging the chosen pieces, the grades and the two endings,
// and the animation states of the couple.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/list.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

#include <array>
#include <string>

namespace game {

class PlayerController : public era::Component {
public:
    ERA_COMPONENT(PlayerController)
    static thread_local Ref<PlayerController> instance;

    // Authored
    Ref<GameObject> female;                 // the runner model
    Shared<Character> currantChar;          // runtime: the current level's outfit record
    List<Character> characterInfoList;      // every outfit the runner model can wear
    int NumberNeedsToWin = 0;
    float speed = 0.0f;
    float slowMotionSpeed = 0.0f;
    float currentSpeed = 0.0f;              // runtime
    float UIStopTime = 0.0f;
    Ref<era::Image> TimerBar;
    Ref<era::Image> TimerFillImage;
    float timeLeft = 0.0f;                  // runtime
    Ref<era::Animator> MaleAnim;
    Ref<era::Animator> FemaleAnim;
    Ref<GameObject> endingFemale;           // the ending model, with its ragdoll
    float ragDollForce = 0.0f;
    Ref<era::ParticleSystem> trueEmoji;
    Ref<era::ParticleSystem> falseEmoji;

    // Runtime
    List<Ref<GameObject>> topClothe;
    List<Ref<GameObject>> middleClothe;
    List<Ref<GameObject>> bottomClothe;
    std::array<bool, 3> stagesAnswers{};
    std::array<bool, 3> buttonPressed{};
    int grade = 0;
    int winCounter = 0;
    int topGrade = 0;
    int middleGrade = 0;
    int bottomGrade = 0;
    int chechPointsCounter = 0;

    template <class V>
    void visit(V& v) {
        v("female", female);
        v.runtime("currantChar", currantChar);
        v("characterInfoList", characterInfoList);
        v("NumberNeedsToWin", NumberNeedsToWin);
        v("speed", speed);
        v("slowMotionSpeed", slowMotionSpeed);
        v("UIStopTime", UIStopTime);
        v("TimerBar", TimerBar);
        v("TimerFillImage", TimerFillImage);
        v("MaleAnim", MaleAnim);
        v("FemaleAnim", FemaleAnim);
        v("endingFemale", endingFemale);
        v("ragDollForce", ragDollForce);
        v("trueEmoji", trueEmoji);
        v("falseEmoji", falseEmoji);
        v.runtime("topClothe", topClothe);
        v.runtime("middleClothe", middleClothe);
        v.runtime("bottomClothe", bottomClothe);
    }
    template <class M>
    static void methods(M& m) {
        m.method("StartGame", &PlayerController::StartGame);
        m.method("EndCheckPoint", &PlayerController::EndCheckPoint);
        m.method("CheckPointsControl", &PlayerController::CheckPointsControl);
        m.method("StartUITimer", &PlayerController::StartUITimer);
        m.method("StopUITimer", &PlayerController::StopUITimer);
        m.method("StopSlowMotion", &PlayerController::StopSlowMotion);
        m.method("Ending", &PlayerController::Ending);
        m.method("FemaleEndingKick", &PlayerController::FemaleEndingKick);
        m.routine("UITimerCoroutine", &PlayerController::UITimerCoroutine);
    }

    // ---- Lifecycle
    void Awake() override { instance = this; }
    void Start() override;
    void Update() override;
    void OnTriggerEnter(era::Collider& other) override;

    // ---- The run
    void StartGame();
    void SetSpeed(float multip);
    void EndCheckPoint();
    void CheckPointsControl();
    void StartUITimer();
    void StopUITimer();
    void StartSlowMotion(float slowMotion);
    void StopSlowMotion();

    // ---- Dressing, judging and the endings
    void CheckPlayerClothe(int year, int clotheID);
    void Ending();
    void PlayerWin();
    void PlayerLoss();
    void FemaleEndingKick();
    void UpdateFemaleClothe();
    void PlayTrueParticles();
    void PlayFalseParticles();

    // ---- Animation states
    void PlayAnimation(const std::string& status);
    void SetMaleIdle();
    void SetFemaleIdle();

    // The shown percentage: 100 for three right slots, otherwise 33 per right slot.
    static int Percentage(int winCounter);

private:
    era::Routine UITimerCoroutine();
    void Finish();
    void DisableRagDoll();
    void EnableRagDoll();
    void RagDollForce(const glm::vec3& Direction);
    void DisableMeshes();
    void EnableMeshes();
    void DisableMainMeshes();
    void EnableMainMeshes();
    List<Ref<GameObject>>& SlotList(int clotheID);
};

}  // namespace game
