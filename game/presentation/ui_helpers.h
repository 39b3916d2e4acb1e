// ui_helpers.h - small pieces the interface code shares: label texts and the ending bar.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "game/model/text.h"

#include <string>

namespace game {

// A level label: "LEVEL " and the 1-based number of a stored 0-based level index.
inline std::string levelLabel(int storedLevel) {
    return "LEVEL " + std::to_string(static_cast<long long>(storedLevel) + 1);  // no wrap at the top
}

// The ending bar is the direct parent of its fill image.
inline era::GameObject& endingBarOf(const era::Image& endingFill) {
    era::Transform* bar = endingFill.transform().parent();
    if (!bar) throw era::MissingReference("endingFill's parent (the ending bar)");
    return bar->gameObject();
}

}  // namespace game
