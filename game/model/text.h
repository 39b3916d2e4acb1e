// text.h - how the game writes level names: upper case, as the gate sign and the HUD show them.
#pragma once

#include "engine/text/upper_case.h"

#include <string>

namespace game {

// Unicode's full upper case ("Straße" → "STRASSE"), the same on every platform.
inline std::string upperCase(const std::string& text) { return era::upperCase(text); }

}  // namespace game
