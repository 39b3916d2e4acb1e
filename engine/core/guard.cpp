/*
 * Logs a fault caught by guarded() under its object's path and component type, with placeholders
 * where either is absent.
 */
#include "engine/core/guard.h"

namespace era {

void reportFault(const Component* component, const char* step, const char* what) {
    std::string object = "(none)";
    const char* type = "(engine)";
    if (component) {
        type = component->typeName();
        if (component->owner()) object = component->owner()->path();
    }
    log().error(object, type, step, what);
}

}  // namespace era
