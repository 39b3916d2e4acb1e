// level_generator.cpp - the current level, the level ahead and the gate that announces it,
// and going on to the level ahead without a reload.
#include "game/level/level_generator.h"
#include "game/model/text.h"

#include "engine/core/engine.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "engine/tween/tween.h"
#include "game/level/button_event.h"
#include "game/presentation/camera_controller.h"
#include "game/flow/sound.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"

namespace game {

thread_local Ref<LevelGenerator> LevelGenerator::instance = Ref<LevelGenerator>::named("LevelGenerator.instance");

namespace {
glm::vec3 alongZ(const glm::vec3& p, float dz) { return {p.x, p.y, p.z + dz}; }
}  // namespace

GameObject& LevelGenerator::Place(const GameObject& level, const glm::vec3& position,
                                  const glm::quat& rotation) {
    return era::engine().instantiate(level, position, rotation, &gameObject());
}

void LevelGenerator::GenerateLevel() {
    const int N = levels.Count();

    // The current level: in list order while the stored index lies inside the list,
    // beyond it a drawn template that a restart replays.
    currentLevel = GamePreferences::GetLevel();
    const bool inList = currentLevel <= N - 1;
    const GameObject* T = nullptr;
    if (inList) {
        T = &*levels[currentLevel];
    } else if (GlobalVariables::instance->saveLevel) {
        int retry = GamePreferences::GetLevelRetry();
        if (retry < 0 || retry >= N) {
            // The stored template no longer exists (the list was shortened, or a draw
            // from [3, N) with N < 4 stored 3): replay a valid one from now on.
            retry = era::random().Range(0, N);
            GamePreferences::SetLevelRetry(retry);
        }
        T = &*levels[retry];
    } else {
        const int r = era::random().Range(0, N);
        currentLevel = r;
        GamePreferences::SetLevelRetry(r);
        T = &*levels[r];
    }
    thisLevel = &Place(*T, T->transform.position(), T->transform.rotation());

    // The level ahead. Inside the list it keeps the current template's rotation.
    const float ahead = 2.0f * levelLengt;
    if (inList && currentLevel < N - 1) {
        const GameObject& next = *levels[currentLevel + 1];
        const glm::quat rotation = levels[currentLevel]->transform.rotation();
        nextLevel = &Place(next, alongZ(next.transform.position(), ahead), rotation);
    } else {
        const GameObject& next = *levels[era::random().Range(0, N)];
        nextLevel =
            &Place(next, alongZ(next.transform.position(), ahead), next.transform.rotation());
    }

    // A custom level hands its entries to every panel, shared, not copied.
    LevelInfo& info = thisLevel->RequireComponent<LevelInfo>();
    if (info.isCustom) {
        for (int i = 0; i < panels.Count(); ++i) {
            panels[i]->RequireComponent<PanelsController>().customizedLevel = info.customizedLevel;
        }
    }

    if (info.skyColor.a > 0.0f) {
        if (era::Camera* camera = era::Camera::main()) camera->clearColor = info.skyColor;
    }

    PlaceGate(*thisLevel);
}

void LevelGenerator::GenerateNextLevel() {
    const int N = levels.Count();

    // UpdateLevel has already raised the stored index.
    currentLevel = GamePreferences::GetLevel();
    const GameObject* next = nullptr;
    glm::quat rotation;
    if (currentLevel < N - 1) {
        next = &*levels[currentLevel + 1];
        rotation = levels[currentLevel]->transform.rotation();
    } else {
        if (currentLevel > N - 1 && !GlobalVariables::instance->saveLevel) {
            // Stored for a restart; the level ahead itself is a separate draw.
            const int s = era::random().Range(3, N);
            currentLevel = s;
            GamePreferences::SetLevelRetry(s);
        }
        next = &*levels[era::random().Range(0, N)];
        rotation = next->transform.rotation();
    }

    // Measured from where the current copy stands, not from its template.
    const glm::vec3 position(next->transform.position().x, next->transform.position().y,
                             thisLevel->transform.position().z + 2.0f * levelLengt);
    nextLevel = &Place(*next, position, rotation);

    PlaceGate(*nextLevel);
}

void LevelGenerator::PlaceGate(GameObject& owner) {
    LevelInfo& ahead = nextLevel->RequireComponent<LevelInfo>();
    LevelInfo& current = thisLevel->RequireComponent<LevelInfo>();
    const GameObject& gate = *ahead.gate;
    GameObject& copy = era::engine().instantiate(gate, current.gatePosition->transform.position(),
                                                 gate.transform.rotation(), nullptr);
    copy.transform.SetParent(&owner.transform, true);
    copy.transform.child(0).gameObject().RequireComponent<era::TextMesh>("gate sign").SetText(
        upperCase(ahead.levelName));
}

// Kept for reshuffling the play order; nothing calls it.
void LevelGenerator::ShuffleList() {
    const int N = levels.Count();
    for (int i = 0; i < N; ++i) {
        const int j = era::random().Range(i, N);
        Ref<GameObject> temp = levels[i];
        levels[i] = levels[j];
        levels[j] = temp;
    }
}

// ---- Going on to the level ahead without a reload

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
