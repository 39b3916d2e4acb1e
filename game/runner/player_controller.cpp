// player_controller.cpp - the runner: walk, checkpoint cycle, dressing and judging,
// grades, the win and loss endings, and the couple's animation states.
#include "game/runner/player_controller.h"

#include "engine/core/engine.h"
#include "engine/platform/interfaces.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/flow/sound.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/wardrobes.h"

#include <stdexcept>
#include <vector>

namespace game {

thread_local Ref<PlayerController> PlayerController::instance = Ref<PlayerController>::named("PlayerController.instance");

namespace {

// Where the runner model stands inside the runner after every change of clothes.
constexpr glm::vec3 kFemaleRest{-1.06f, -0.8f, 0.0f};

LevelInfo& currentLevelInfo() {
    return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>("LevelInfo");
}

void playHaptic(era::HapticPattern pattern) {
    if (GamePreferences::IsVibrationOn()) era::engine().service<era::Haptics>().play(pattern);
}

}  // namespace

// ---- Lifecycle

void PlayerController::Start() {
    currantChar = currentLevelInfo().levelClothe;
    currentSpeed = 0.0f;
    // The runner model starts bare; the slot lists remember every piece it can wear.
    takeOffAndCollect(characterInfoList, topClothe, middleClothe, bottomClothe);
    PlayAnimation("Idle");
    TimerBar->gameObject().SetActive(false);
    trueEmoji->gameObject().SetActive(false);
    falseEmoji->gameObject().SetActive(false);
    DisableRagDoll();
    DisableMeshes();
}

void PlayerController::Update() {
    if (!GameManager::instance->isGameOn) return;
    const float dt = era::time().deltaTime;
    transform().TranslateLocal(glm::vec3(0.0f, 0.0f, 1.0f) * currentSpeed * dt);
    if (timeLeft > 0.0f) {
        const bool lastSecond = timeLeft <= 1.0f;
        timeLeft -= dt;
        if (!lastSecond && timeLeft <= 1.0f) sound::Play(sound::kTimerTick);
        TimerFillImage->SetFillAmount(timeLeft / UIStopTime);
    }
}

void PlayerController::OnTriggerEnter(era::Collider& other) {
    GameObject& touched = other.gameObject();
    if (touched.CompareTag("CheckPoint")) {
        era::engine().destroy(touched);  // so every checkpoint counts once
        CameraController::instance->ZoomInCamera();
        ++chechPointsCounter;
    } else if (touched.CompareTag("Finish")) {
        Finish();
    }
}

// ---- The run

void PlayerController::StartGame() {
    currentSpeed = speed;
    PlayAnimation("Walk");
    winCounter = 0;
}

void PlayerController::SetSpeed(float multip) { currentSpeed = speed * multip; }

void PlayerController::EndCheckPoint() { currentSpeed = speed; }

// The camera has zoomed in: open one clothing choice under slow motion.
void PlayerController::CheckPointsControl() {
    currentLevelInfo().SetPanelActive();
    StartUITimer();
    StartSlowMotion(slowMotionSpeed);
}

void PlayerController::StartUITimer() {
    TimerBar->gameObject().SetActive(true);
    timeLeft = UIStopTime;
    StartCoroutine("UITimerCoroutine");
}

void PlayerController::StopUITimer() {
    TimerBar->gameObject().SetActive(false);
    timeLeft = 0.0f;
    StopCoroutine("UITimerCoroutine");
}

era::Routine PlayerController::UITimerCoroutine() {
    co_await era::wait_seconds(UIStopTime);
    currentLevelInfo().DisablePanel();
    TimerBar->gameObject().SetActive(false);
    timeLeft = 0.0f;
    StopSlowMotion();
    // After the last checkpoint the camera takes its final stage instead of zooming out.
    if (chechPointsCounter >= 3) {
        CameraController::instance->FinalCam();
    } else {
        CameraController::instance->ZoomOutCamera();
    }
}

void PlayerController::StartSlowMotion(float slowMotion) {
    era::Time& t = era::time();
    t.timeScale = slowMotion;
    t.fixedDeltaTime = t.timeScale * 0.005f;
    sound::Play(sound::kSlowmoIn);
}

void PlayerController::StopSlowMotion() {
    era::Time& t = era::time();
    t.timeScale = 1.0f;
    t.fixedDeltaTime = 0.02f;
    sound::Play(sound::kSlowmoOut);
}

// ---- Dressing, judging and the endings

// A tap on a choice button: wear the piece of that year in that slot, and judge it.
void PlayerController::CheckPlayerClothe(int year, int clotheID) {
    for (Character& c : characterInfoList) {
        if (c._year != year) continue;
        Clothing* piece = pieceFor(c, clotheID);
        if (!piece) continue;
        for (Ref<GameObject>& worn : SlotList(clotheID)) worn->SetActive(false);
        const size_t slot = static_cast<size_t>(clotheID);
        if (year == currantChar->_year) {
            stagesAnswers.at(slot) = true;
            PlayTrueParticles();
            sound::Play(sound::kRight);
        } else {
            stagesAnswers.at(slot) = false;
            PlayFalseParticles();
            sound::Play(sound::kWrong);
        }
        piece->clotheObj->SetActive(true);
    }
    DisableMeshes();
    era::tweens().localMove(*female, kFemaleRest, 0.01f);
}

// The finish line: stop, grade the three slots and hand over to the grade camera.
void PlayerController::Finish() {
    currentSpeed = 0.0f;
    auto slotGrade = [this](size_t slot) {
        if (stagesAnswers[slot]) return 5;
        if (buttonPressed[slot]) return era::random().Range(1, 3);
        return 0;
    };
    topGrade = slotGrade(0);
    middleGrade = slotGrade(1);
    bottomGrade = slotGrade(2);
    grade = topGrade + middleGrade + bottomGrade;
    for (bool right : stagesAnswers) {
        if (right) ++winCounter;
    }
    SetMaleIdle();
    CameraController::instance->GradeCamera();
    SetFemaleIdle();
}

int PlayerController::Percentage(int winCounter) {
    return winCounter == 3 ? 100 : winCounter * 33;
}

void PlayerController::Ending() {
    if (winCounter < NumberNeedsToWin) {
        PlayerLoss();
    } else {
        PlayerWin();
    }
}

void PlayerController::PlayerWin() {
    PlayAnimation("Dance");
    UIController::instance->ShowNext();
    UIController::instance->SetFinalPercentage(Percentage(winCounter));
    sound::Play(sound::kWin);
    playHaptic(era::HapticPattern::Success);
}

// The male turns to the ending model and kicks; the kick's clip event goes on in
// FemaleEndingKick through the animation-event relay.
void PlayerController::PlayerLoss() {
    SetMaleIdle();
    MaleAnim->SetBool("Idle", false);
    MaleAnim->SetBool("Kik", true);
    sound::Play(sound::kLoss);
    // Aimed level with his own pivot: hers sits higher (at her hips, his is at his
    // feet), and aiming at it would tip him backwards. He turns about the vertical.
    GameObject& male = MaleAnim->gameObject();
    glm::vec3 aim = endingFemale->transform.position();
    aim.y = male.transform.position().y;
    era::tweens().lookAt(male, aim, 0.5f);
}

void PlayerController::FemaleEndingKick() {
    EnableRagDoll();
    // Not normalised: the farther the male stands, the harder the kick.
    const glm::vec3 direction =
        endingFemale->transform.position() - MaleAnim->gameObject().transform.position();
    RagDollForce(direction);
    sound::Play(sound::kKick);
    UIController::instance->ShowRestart();
    UIController::instance->SetFinalPercentage(Percentage(winCounter));
    playHaptic(era::HapticPattern::Failure);
}

// Resets the runner in place for the level the in-scene advance has just made current.
void PlayerController::UpdateFemaleClothe() {
    currantChar = currentLevelInfo().levelClothe;
    currentSpeed = 0.0f;
    for (Character& c : characterInfoList) {
        c._top.clotheObj->SetActive(false);
        c._middle.clotheObj->SetActive(false);
        c._bottom.clotheObj->SetActive(false);
    }
    PlayAnimation("Idle");
    TimerBar->gameObject().SetActive(false);
    trueEmoji->gameObject().SetActive(false);
    falseEmoji->gameObject().SetActive(false);
    chechPointsCounter = 0;
    era::tweens().localMove(*female, kFemaleRest, 0.01f);
    grade = 0;
    topGrade = 0;
    middleGrade = 0;
    bottomGrade = 0;
    DisableRagDoll();
    EnableMainMeshes();
    stagesAnswers.fill(false);
    buttonPressed.fill(false);
    FemaleContoller::instance->UpdateEndingFemale();
    DisableMeshes();
}

void PlayerController::PlayTrueParticles() {
    falseEmoji->Stop();
    falseEmoji->gameObject().SetActive(false);
    trueEmoji->Play();
}

void PlayerController::PlayFalseParticles() {
    trueEmoji->Stop();
    falseEmoji->Play();
}

void PlayerController::DisableRagDoll() {
    endingFemale->ForEachComponentInChildren<era::Rigidbody>(
        [](era::Rigidbody& body) { body.isKinematic = true; });
}

void PlayerController::EnableRagDoll() {
    endingFemale->RequireComponent<era::Animator>("endingFemale's Animator").enabled = false;
    endingFemale->ForEachComponentInChildren<era::Rigidbody>(
        [](era::Rigidbody& body) { body.isKinematic = false; });
}

// The impulse goes to the runner's own hierarchy, which holds the ending model.
void PlayerController::RagDollForce(const glm::vec3& Direction) {
    endingFemale->RequireComponent<era::Animator>("endingFemale's Animator").enabled = false;
    gameObject().ForEachComponentInChildren<era::Rigidbody>(
        [&](era::Rigidbody& body) { body.AddForce(ragDollForce * Direction, era::ForceMode::Impulse); });
}

void PlayerController::DisableMeshes() {
    endingFemale->ForEachComponentInChildren<era::SkinnedMeshRenderer>(
        [](era::SkinnedMeshRenderer& mesh) { mesh.enabled = false; });
}

void PlayerController::EnableMeshes() {
    endingFemale->ForEachComponentInChildren<era::SkinnedMeshRenderer>(
        [](era::SkinnedMeshRenderer& mesh) { mesh.enabled = true; });
}

void PlayerController::DisableMainMeshes() { female->SetActive(false); }

void PlayerController::EnableMainMeshes() { female->SetActive(true); }

List<Ref<GameObject>>& PlayerController::SlotList(int clotheID) {
    switch (clotheID) {
        case 0: return topClothe;
        case 1: return middleClothe;
        case 2: return bottomClothe;
        default: throw std::out_of_range("no clothing slot " + std::to_string(clotheID));
    }
}

// ---- Animation states

void PlayerController::PlayAnimation(const std::string& status) {
    // The four bool states: exactly one of them on, on both animators; "Kik" always cleared.
    auto setState = [this](bool idle, bool walk, bool dance, bool sad) {
        MaleAnim->SetBool("Idle", idle);
        MaleAnim->SetBool("Walk", walk);
        MaleAnim->SetBool("Dance", dance);
        MaleAnim->SetBool("Sad", sad);
        MaleAnim->SetBool("Kik", false);
    };
    if (status == "Idle") {
        setState(true, false, false, false);
        FemaleAnim->SetBool("Idle", true);
        FemaleAnim->SetBool("Walk", false);
        FemaleAnim->SetBool("Dance", false);
        FemaleAnim->SetBool("Sad", false);
    } else if (status == "Walk") {
        setState(false, true, false, false);
        FemaleAnim->SetBool("Idle", false);
        FemaleAnim->SetBool("Dance", false);
        FemaleAnim->SetBool("Sad", false);
        FemaleAnim->SetBool("Walk", true);
    } else if (status == "Turn") {
        FemaleAnim->SetTrigger("Turn");
    } else if (status == "Dance") {
        setState(false, false, true, false);
        FemaleAnim->SetBool("Idle", false);
        FemaleAnim->SetBool("Walk", false);
        FemaleAnim->SetBool("Dance", true);
        FemaleAnim->SetBool("Sad", false);
    } else if (status == "Sad") {
        setState(false, false, false, true);
        FemaleAnim->SetBool("Idle", false);
        FemaleAnim->SetBool("Walk", false);
        FemaleAnim->SetBool("Dance", false);
        FemaleAnim->SetBool("Sad", true);
    } else {
        era::log().warning(status + " is Invalid Animation Controller Boolean");
    }
}

void PlayerController::SetMaleIdle() {
    MaleAnim->SetBool("Idle", true);
    MaleAnim->SetBool("Walk", false);
    MaleAnim->SetBool("Dance", false);
    MaleAnim->SetBool("Sad", false);
}

// From here on the ending model is seen instead of the runner model.
void PlayerController::SetFemaleIdle() {
    FemaleAnim->SetBool("Idle", true);
    FemaleAnim->SetBool("Walk", false);
    FemaleAnim->SetBool("Dance", false);
    FemaleAnim->SetBool("Sad", false);
    DisableMainMeshes();
    EnableMeshes();
}

}  // namespace game
