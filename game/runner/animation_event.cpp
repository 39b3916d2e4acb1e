/*
 * Forwards the kick clip's event to the current runner's loss ending.
 */
#include "game/runner/animation_event.h"

#include "game/runner/player_controller.h"

namespace game {

void AnimationEvent::StartAnimation() { PlayerController::instance->FemaleEndingKick(); }

}  // namespace game
