// ui_advance.cpp - the interface side of going on to the level ahead without a reload.
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/flow/analytics.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/ui_helpers.h"

#include <string>

namespace game {

void UIController::NextLevelUpdateUI() {
    GameManager::instance->isGameOn = true;
    CameraController::instance->allowFollow = true;
    mainPanel->SetActive(false);
    winPanel->SetActive(false);
    inGamePanel->SetActive(true);
    for (int i = 0; i < heart.Count(); ++i) heart[i]->SetFillAmount(0.0f);

    LevelGenerator::instance->UpdateLevel();
    Analytics::instance->GameStartLevel(GamePreferences::GetLevel());

    // The cards slide back out of sight while hidden, ready for the next ending.
    for (int i = 0; i < finalGrades.Count(); ++i) {
        GameObject& card = *finalGrades[i];
        card.SetActive(false);
        era::tweens().localMoveX(card, 800.0f, 0.1f);
    }
    endingBarOf(*endingFill).SetActive(false);

    // ASCII letters only, as on the gate sign; other UTF-8 bytes pass through.
    const std::string name =
        upperCase(LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>().levelName);
    for (int i = 0; i < levelName.Count(); ++i) levelName[i]->SetText(name);
    const std::string number = levelLabel(GamePreferences::GetLevel());
    for (int i = 0; i < levelText.Count(); ++i) levelText[i]->SetText(number);
}

}  // namespace game
