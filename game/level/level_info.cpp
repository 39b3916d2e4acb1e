// level_info.cpp - hiding the panels as a level starts, and one panel per checkpoint.
#include "game/level/level_info.h"

#include "engine/core/engine.h"
#include "game/level/level_generator.h"
#include "game/level/panels_controller.h"

namespace game {

void LevelInfo::Start() {
    clothPanels = LevelGenerator::instance->panels;  // the generator's list itself
    for (Ref<GameObject>& panel : clothPanels) panel->SetActive(false);
}

void LevelInfo::SetPanelActive() {
    // Shuffled before every pick, so each panel not yet opened is equally likely.
    ShuffleList();
    for (int i = 0; i < clothPanels.Count(); ++i) {
        GameObject& panel = *clothPanels[i];
        PanelsController& controller = panel.RequireComponent<PanelsController>();
        if (controller.isActiveted) continue;
        usedPanel = &panel;
        panel.SetActive(true);
        controller.isActiveted = true;
        return;
    }
}

void LevelInfo::DisablePanel() {
    if (usedPanel) usedPanel->SetActive(false);
}

void LevelInfo::UpdateLevelInfo() {
    clothPanels = LevelGenerator::instance->panels;
    for (int i = 0; i < clothPanels.Count(); ++i) {
        GameObject& panel = *clothPanels[i];
        panel.RequireComponent<PanelsController>().isActiveted = false;
        panel.SetActive(false);
    }
}

// Forward Fisher-Yates; j may equal i.
void LevelInfo::ShuffleList() {
    for (int i = 0; i < clothPanels.Count(); ++i) {
        Ref<GameObject> temp = clothPanels[i];
        int j = era::random().Range(i, clothPanels.Count());
        clothPanels[i] = clothPanels[j];
        clothPanels[j] = temp;
    }
}

}  // namespace game
