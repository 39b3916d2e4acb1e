// guard.h - the fault guard around every call from the engine into game code.
//
// An exception thrown by a step (a MissingReference, a std::out_of_range from an
// authored index) ends that step only: it is logged with the object, the
// component and the step, counted, and the frame goes on. No game step can take
// the process down.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

#include <exception>
#include <string>

namespace era {

void reportFault(const Component* component, const char* step, const char* what);

template <class F>
bool guarded(const Component* component, const char* step, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        reportFault(component, step, e.what());
    } catch (...) {
        reportFault(component, step, "unknown exception");
    }
    return false;
}

}  // namespace era
