// panels_controller.h - a clothing choice panel: gives its buttons a slot and a year.
#pragma once

#include "engine/core/component.h"
#include "engine/core/list.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

#include <string>

namespace game {

class PanelsController : public era::Component {
public:
    ERA_COMPONENT(PanelsController)

    type clotheType = type::top;
    List<Ref<era::Button>> listButtons;
    int trueYear = 0;
    List<int> falseYears;                 // the current level's list itself
    Shared<Character> thisChar;           // runtime: the runner's current outfit
    List<Customized> customizedLevel;
    List<int> topCustomClothe;
    List<std::string> topCustomClothesprites;
    List<int> middleCustomClothe;
    List<int> bottomCustomClothe;
    bool isActiveted = false;             // opened in the current level

    template <class V>
    void visit(V& v) {
        v("clotheType", clotheType);
        v("listButtons", listButtons);
        v("trueYear", trueYear);
        v("falseYears", falseYears);
        v.runtime("thisChar", thisChar);
        v("customizedLevel", customizedLevel);
        v("topCustomClothe", topCustomClothe);
        v("topCustomClothesprites", topCustomClothesprites);
        v("middleCustomClothe", middleCustomClothe);
        v("bottomCustomClothe", bottomCustomClothe);
        v("isActiveted", isActiveted);
    }

    // Panel preparation for the current level.
    void Start() override;
    // Panel re-preparation for the next level of an in-scene advance.
    void UpdatePanels();
    void FillUpCustomList(List<Customized> c);

private:
    void TakeLevelData();
    void StampSlot();
    void AppendCustomYears();
    void IndexAssignment();
    void CustomDraw();
    void CustomRedraw();
    bool HasSlot() const;
};

}  // namespace game
