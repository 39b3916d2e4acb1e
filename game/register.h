// register.h - the game's component types, for scene files.
#pragma once

namespace era {
class ComponentRegistry;
}

namespace game {
void registerGameComponents(era::ComponentRegistry& registry);
}
