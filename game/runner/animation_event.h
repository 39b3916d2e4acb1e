// animation_event.h - the relay the kick animation calls when the foot lands.
#pragma once

#include "engine/core/component.h"

namespace game {

// Called by the male companion's kick animation when the foot lands.
class AnimationEvent : public era::Component {
public:
    ERA_COMPONENT(AnimationEvent)
    template <class V>
    void visit(V&) {}
    template <class M>
    static void methods(M& m) {
        m.method("StartAnimation", &AnimationEvent::StartAnimation);
    }
    void StartAnimation();
};

}  // namespace game
