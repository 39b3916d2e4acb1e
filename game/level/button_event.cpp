// button_event.cpp - a choice button's icon, and what a tap on it does.
#include "game/level/button_event.h"

#include "engine/core/engine.h"
#include "game/level/panels_controller.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"

namespace game {

namespace {
// Child 1 carries the icon, child 2 the selection marker.
constexpr int kIconChild = 1;
constexpr int kMarkerChild = 2;

GameObject& marker(const era::Transform& button) {
    return button.child(kMarkerChild).gameObject();
}
}  // namespace

void ButtonEvent::Start() {
    thisButton = gameObject().GetComponent<era::Button>();
    thisButton.setLabel("thisButton");
    thisButton->AddListener(*this, [this] { ButtonClicked(); });
    isActivated = false;
    updateButtons();
}

// Re-applied every frame, so a year a panel changes shows on the next frame. When
// several outfits share the year the last one wins; when none has it the icon stays.
void ButtonEvent::updateButtons() {
    for (Character& outfit : PlayerController::instance->characterInfoList) {
        if (outfit._year != year) continue;
        const Clothing* piece = pieceFor(outfit, clotheID);
        if (!piece) continue;
        transform().child(kIconChild).gameObject().RequireComponent<era::Image>("icon image").sprite =
            piece->clotheImage;
    }
}

void ButtonEvent::ButtonClicked() {
    PlayerController::instance->CheckPlayerClothe(year, clotheID);
    FemaleContoller::instance->CheckPlayerClothe(year, clotheID);

    era::Transform* panel = transform().parent();
    if (!panel) throw era::MissingReference("the button's panel");
    // Child 0 of the panel is not a choice button; every other one is reset, this one too.
    for (int i = 1; i < panel->childCount(); ++i) {
        era::Transform& sibling = panel->child(i);
        marker(sibling).SetActive(false);
        sibling.gameObject().RequireComponent<era::Button>().interactable = true;
    }
    marker(transform()).SetActive(true);
    PlayerController::instance->PlayAnimation("Turn");
    thisButton->interactable = false;

    // The slot answered is the panel's, whatever this button's clotheID says.
    switch (panel->gameObject().RequireComponent<PanelsController>().clotheType) {
        case type::top: PlayerController::instance->buttonPressed[0] = true; break;
        case type::midlle: PlayerController::instance->buttonPressed[1] = true; break;
        case type::bottom: PlayerController::instance->buttonPressed[2] = true; break;
        default: break;
    }
}

bool ButtonEvent::isSelected(const era::Transform& button) {
    return button.childCount() > kMarkerChild && marker(button).activeSelf();
}

void ButtonEvent::UpdateButtonSelection() {
    thisButton->interactable = true;
    marker(transform()).SetActive(false);
}

}  // namespace game
