// ui_widgets.h - small interface behaviours: a world-space element that faces the
// way the camera looks, and the wiggle of a button on every click.
#pragma once

#include "engine/core/component.h"
#include "engine/core/list.h"
#include "engine/ui/ui.h"

namespace game {

// Keeps a world-space interface element turned the way the main camera looks.
class UILookatCamera : public era::Component {
public:
    ERA_COMPONENT(UILookatCamera)
    template <class V>
    void visit(V&) {}
    void Update() override;
};

// A short punch of the button's scale on every click, in real time.
class WiggleButtons : public era::Component {
public:
    ERA_COMPONENT(WiggleButtons)
    era::Ref<era::Button> buttonAnimate;  // runtime: the button on this object
    template <class V>
    void visit(V& v) {
        v.runtime("buttonAnimate", buttonAnimate);
    }
    void Awake() override;
    void Start() override;

private:
    void TaskOnClick();
};

}  // namespace game
