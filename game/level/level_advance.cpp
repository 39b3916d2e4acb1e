// level_advance.cpp - the level side of going on to the level ahead without a reload.
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/flow/game_preferences.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/flow/sound.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"

namespace game {

// Moves current, ahead and behind on by one and resets in place everything a
// reload would rebuild. The copy behind is kept for one advance, then destroyed.
void LevelGenerator::UpdateLevel() {
    era::tweens().clearCache();
    previousLevel.Add(thisLevel);
    thisLevel = nextLevel;
    LevelInfo& info = thisLevel->RequireComponent<LevelInfo>();
    PlayerController::instance->currantChar = info.levelClothe;
    GamePreferences::AdvanceLevel();
    GenerateNextLevel();
    PlayerController::instance->UpdateFemaleClothe();
    PlayerController::instance->StartGame();
    MaleController::instance->UpdateMaleClothe();
    CameraController::instance->ZoomOutCamera();
    info.UpdateLevelInfo();
    sound::PlayLevelMusic();  // cross-fades to the new era

    // Before re-preparing, so the panels read the new level's custom data.
    if (info.isCustom) {
        for (int i = 0; i < panels.Count(); ++i) {
            PanelsController& panel = panels[i]->RequireComponent<PanelsController>();
            panel.customizedLevel = info.customizedLevel;
            panel.trueYear = info.levelClothe->_year;
        }
    }
    for (int i = 0; i < panels.Count(); ++i) {
        PanelsController& panel = panels[i]->RequireComponent<PanelsController>();
        panel.UpdatePanels();
        for (int b = 0; b < panel.listButtons.Count(); ++b) {
            panel.listButtons[b]->gameObject().RequireComponent<ButtonEvent>().UpdateButtonSelection();
        }
    }

    if (previousLevel.Count() >= 2) {
        era::engine().destroy(*previousLevel[0]);  // its gate goes with it
        previousLevel.RemoveAt(0);
    }
}

}  // namespace game
