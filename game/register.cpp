/*
 * Hands the game's component types to the registry, one add call per type, so that scene files can
 * use them.
 */
#include "game/register.h"

#include "engine/serialize/registry.h"
#include "game/flow/analytics.h"
#include "game/flow/game_manager.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/settings_panel.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/ui_widgets.h"
#include "game/runner/animation_event.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"

namespace game {

// The caller owns the registry. Each add names a concrete class, so a new component needs its
// header included above as well as a line here.
void registerGameComponents(era::ComponentRegistry& r) {
    r.add<GameManager>();
    r.add<GlobalVariables>();
    r.add<Analytics>();
    r.add<LevelGenerator>();
    r.add<LevelInfo>();
    r.add<PanelsController>();
    r.add<ButtonEvent>();
    r.add<PlayerController>();
    // The class has this spelling in PlayerController's code too, so a rename must reach both.
    r.add<FemaleContoller>();
    r.add<MaleController>();
    r.add<AnimationEvent>();
    r.add<CameraController>();
    r.add<UIController>();
    r.add<SettingsPanel>();
    r.add<UILookatCamera>();
    r.add<WiggleButtons>();
}

}  // namespace game
