// panels_controller.cpp - slot and years for a panel's buttons: one right year, the rest wrong.
#include "game/level/panels_controller.h"

#include "engine/core/engine.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/runner/player_controller.h"

namespace game {

namespace {
LevelInfo& currentLevel() {
    return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>();
}
ButtonEvent& eventOf(const Ref<era::Button>& button) {
    return button->gameObject().RequireComponent<ButtonEvent>();
}
}  // namespace

void PanelsController::Start() {
    TakeLevelData();
    StampSlot();
    if (currentLevel().isCustom) {
        CustomDraw();
    } else {
        IndexAssignment();
    }
}

void PanelsController::UpdatePanels() {
    TakeLevelData();
    isActiveted = false;
    StampSlot();
    if (currentLevel().isCustom) {
        AppendCustomYears();
        if (!HasSlot()) return;
        CustomRedraw();
        eventOf(listButtons[0]).year = trueYear;
    } else {
        IndexAssignment();
    }
}

void PanelsController::FillUpCustomList(List<Customized> c) { customizedLevel = c; }

void PanelsController::TakeLevelData() {
    LevelInfo& level = currentLevel();
    trueYear = level.levelClothe->_year;
    thisChar = PlayerController::instance->currantChar;
    falseYears = level.falseYears;  // the level's own list: custom draws consume it
}

bool PanelsController::HasSlot() const {
    return clotheType == type::top || clotheType == type::midlle || clotheType == type::bottom;
}

void PanelsController::StampSlot() {
    if (!HasSlot()) return;
    for (int i = 0; i < listButtons.Count(); ++i) {
        eventOf(listButtons[i]).clotheID = static_cast<int>(clotheType);
    }
}

void PanelsController::AppendCustomYears() {
    for (const Customized& entry : customizedLevel) {
        switch (entry.typeOF) {
            case type::top: topCustomClothe.Add(entry.year); break;
            case type::midlle: middleCustomClothe.Add(entry.year); break;
            case type::bottom: bottomCustomClothe.Add(entry.year); break;
            default: break;
        }
    }
}

// Wrong years in the level's order, then the right year at a random position.
void PanelsController::IndexAssignment() {
    for (int i = 0; i < listButtons.Count(); ++i) eventOf(listButtons[i]).year = falseYears[i];
    const int r = era::random().Range(0, listButtons.Count());
    eventOf(listButtons[r]).year = trueYear;
}

// The index runs on while the list shrinks, so only the even positions draw and
// the odd ones stay listed; the first of those takes the right year.
void PanelsController::CustomDraw() {
    AppendCustomYears();
    if (!HasSlot()) return;
    for (int a = 0; a < listButtons.Count(); ++a) {
        const int b = era::random().Range(0, falseYears.Count());
        eventOf(listButtons[a]).year = falseYears[b];
        falseYears.RemoveAt(b);
        listButtons.RemoveAt(a);
    }
    eventOf(listButtons[0]).year = trueYear;
}

// Re-preparation of a custom level: every listed button after the first draws a
// wrong year from the level's list, consuming it as the first draw did, and the
// list of buttons stays as it is.
void PanelsController::CustomRedraw() {
    for (int a = 1; a < listButtons.Count(); ++a) {
        const int b = era::random().Range(0, falseYears.Count());
        ButtonEvent& button = eventOf(listButtons[a]);
        button.year = falseYears[b];
        falseYears.RemoveAt(b);
        button.isActivated = true;
    }
}

}  // namespace game
