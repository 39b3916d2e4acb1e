/*
 * Flips the stored sound, music and vibration preferences and redraws the three pills from them;
 * no switch state is kept here, so each toggle stores first and calls Show last.
 */
#include "game/presentation/settings_panel.h"

#include "game/flow/game_preferences.h"
#include "game/flow/sound.h"

namespace game {

namespace {
void showSwitch(era::Image& pill, bool on, const SettingsPanel& p) {
    pill.color = on ? p.onColour : p.offColour;
    // A pill without a child only changes colour; with the default knobTravel of 40, the knob sits
    // at x 40 or -40.
    if (pill.transform().childCount() > 0) {
        pill.transform().child(0).localPosition.x = on ? p.knobTravel : -p.knobTravel;
    }
}
}  // namespace

void SettingsPanel::Start() {
    panel->SetActive(false);
    Show();
}

void SettingsPanel::Open() {
    panel->SetActive(true);
    // Reads the preferences again, so changes made while closed appear.
    Show();
}

void SettingsPanel::Close() { panel->SetActive(false); }

void SettingsPanel::ToggleSound() {
    GamePreferences::SetSounds(!GamePreferences::IsSoundOn());
    // Passed no value, so it follows the store.
    sound::ApplySwitches();
    Show();
}

void SettingsPanel::ToggleMusic() {
    GamePreferences::SetMusic(!GamePreferences::IsMusicOn());
    sound::ApplySwitches();
    Show();
}

void SettingsPanel::ToggleVibration() {
    GamePreferences::SetVibration(!GamePreferences::IsVibrationOn());
    Show();
}

void SettingsPanel::Show() {
    showSwitch(*soundSwitch, GamePreferences::IsSoundOn(), *this);
    showSwitch(*musicSwitch, GamePreferences::IsMusicOn(), *this);
    showSwitch(*vibrationSwitch, GamePreferences::IsVibrationOn(), *this);
}

}  // namespace game
