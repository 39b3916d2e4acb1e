// settings_panel.h - the gear's panel: Sound, Music and Vibration switches.
//
// Each switch is stored in the preferences the moment it is flipped and takes
// effect at once (the audio service is told; the endings read vibration when
// they play). The panel covers the screen while open, so no press reaches the
// game behind it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

namespace game {

class SettingsPanel : public era::Component {
public:
    ERA_COMPONENT(SettingsPanel)

    Ref<GameObject> panel;             // shown by Open, hidden by Close
    Ref<era::Image> soundSwitch;       // each switch: a pill, its knob the first child
    Ref<era::Image> musicSwitch;
    Ref<era::Image> vibrationSwitch;
    glm::vec4 onColour{0.235f, 0.812f, 0.431f, 1.0f};
    glm::vec4 offColour{0.55f, 0.52f, 0.6f, 1.0f};
    float knobTravel = 40.0f;          // the knob's local x: +travel on, -travel off

    template <class V>
    void visit(V& v) {
        v("panel", panel);
        v("soundSwitch", soundSwitch);
        v("musicSwitch", musicSwitch);
        v("vibrationSwitch", vibrationSwitch);
        v("onColour", onColour);
        v("offColour", offColour);
        v("knobTravel", knobTravel);
    }
    template <class M>
    static void methods(M& m) {
        m.method("Open", &SettingsPanel::Open);
        m.method("Close", &SettingsPanel::Close);
        m.method("ToggleSound", &SettingsPanel::ToggleSound);
        m.method("ToggleMusic", &SettingsPanel::ToggleMusic);
        m.method("ToggleVibration", &SettingsPanel::ToggleVibration);
    }

    void Start() override;
    void Open();
    void Close();
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    bool IsOpen() const { return panel && panel->activeSelf(); }

private:
    void Show();
};

}  // namespace game
