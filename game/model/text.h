// text.h - how the game writes level names: upper case, as the gate sign and the HUD show them.
#pragma once

#include <string>

namespace game {

// Only ASCII letters change, so UTF-8 bytes of other letters pass through
// untouched instead of being mangled by a byte-wise locale conversion.
inline std::string upperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace game
