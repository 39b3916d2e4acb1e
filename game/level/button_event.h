// button_event.h - a choice button: shows its piece's icon, and dresses and judges on a tap.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

namespace game {

class ButtonEvent : public era::Component {
public:
    ERA_COMPONENT(ButtonEvent)

    int clotheID = 0;
    int year = 0;
    bool isActivated = false;
    Ref<era::Button> thisButton;  // runtime: the button on this object

    template <class V>
    void visit(V& v) {
        v("clotheID", clotheID);
        v("year", year);
        v("isActivated", isActivated);
        v.runtime("thisButton", thisButton);
    }

    void Start() override;
    void Update() override { updateButtons(); }
    // Shows the icon of the piece for the current year and slot.
    void updateButtons();
    // Enables the button and hides its selection marker.
    void UpdateButtonSelection();
    // The button's selection marker is showing: it is the panel's current choice.
    static bool isSelected(const era::Transform& button);

private:
    void ButtonClicked();
};

}  // namespace game
