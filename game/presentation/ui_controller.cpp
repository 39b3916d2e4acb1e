// ui_controller.cpp - the menu until the first tap, the HUD's progress bar and labels,
// the result panels with percentage and hearts, and the next and restart controls.
#include "game/presentation/ui_controller.h"

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/analytics.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/flow/sound.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_helpers.h"
#include "game/runner/player_controller.h"

#include <string>

namespace game {

thread_local Ref<UIController> UIController::instance = Ref<UIController>::named("UIController.instance");

namespace {

// Local x of the runner marker at the finish, in its parent's canvas units.
constexpr float kMarkerTrack = 367.0f;

LevelInfo& currentLevelInfo() {
    return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>("LevelInfo");
}

float runnerToFinish(const LevelInfo& level) {
    return level.finishLine->transform.position().z -
           PlayerController::instance->transform().position().z;
}

}  // namespace

void UIController::Start() {
    mainPanel->SetActive(true);
    restartPanel->SetActive(false);
    winPanel->SetActive(false);
    inGamePanel->SetActive(false);
    endingBarOf(*endingFill).SetActive(false);
    for (Ref<era::Text>& label : finarpercentage) label->SetText("");
    for (Ref<era::Text>& label : levelText) label->SetText(levelLabel(GamePreferences::GetLevel()));
    LevelInfo& level = currentLevelInfo();
    for (Ref<era::Text>& label : levelName) label->SetText(upperCase(level.levelName));
    finishLineDistance = runnerToFinish(level);
    for (Ref<GameObject>& card : finalGrades) {
        card->SetActive(false);
        era::tweens().localMoveX(*card, 800.0f, 0.1f);
    }
}

void UIController::Update() {
    // A press on the interface (the settings gear, its panel) is the interface's own.
    const era::UISystem* ui = era::engine().findSystem<era::UISystem>();
    const bool onInterface = ui && ui->pressedOnInterface();
    if (era::input().pointerDown() && isFirstTap && !onInterface) {
        StartTheGame();
        isFirstTap = false;
    }
    newDistance = runnerToFinish(currentLevelInfo());
    // The image keeps the fill within 0..1, so the bar stops at the finish line.
    fillBar->SetFillAmount(1.0f - newDistance / finishLineDistance);
    playerPosImage->transform().localPosition.x = fillBar->fillAmount() * kMarkerTrack;
}

void UIController::StartTheGame() {
    sound::Play(sound::kTap);
    GameManager::instance->isGameOn = true;
    CameraController::instance->allowFollow = true;
    mainPanel->SetActive(false);
    inGamePanel->SetActive(true);
    PlayerController::instance->StartGame();
    Analytics::instance->GameStartLevel(GamePreferences::GetLevel());
}

void UIController::ShowRestart() {
    restartPanel->SetActive(true);
    inGamePanel->SetActive(false);
    Analytics::instance->GameRetryLevel(GamePreferences::GetLevel());
    GameManager::instance->isGameOn = false;
}

void UIController::ShowNext() {
    winPanel->SetActive(true);
    Analytics::instance->GameEndLevel(GamePreferences::GetLevel(), 100);  // whatever the percentage
    inGamePanel->SetActive(false);
    GameManager::instance->isGameOn = false;
}

void UIController::SetFinalPercentage(int percentage) {
    for (Ref<era::Text>& label : finarpercentage) label->SetText(std::to_string(percentage) + "%");
    bool heartShown = false;
    for (Ref<era::Image>& h : heart) {
        era::tweenFill(*h, static_cast<float>(percentage) / 100.0f, 1.5f);
        heartShown = heartShown || h->gameObject().activeInHierarchy();
    }
    // The hearts fill together: one pop as they begin (three at once would only be louder).
    if (percentage > 0 && heartShown) sound::Play(sound::kHeart);
}

void UIController::RestartLevel() { GameManager::instance->RestartLevel(0.1f); }

void UIController::NextLevel() { GameManager::instance->NextLevel(0.1f); }

}  // namespace game
