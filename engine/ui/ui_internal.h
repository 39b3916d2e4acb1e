// ui_internal.h - helpers shared by the UI sources; not part of the engine's interface.
#pragma once

#include "engine/ui/ui.h"

#include <algorithm>
#include <vector>

namespace era::ui_detail {

// The UI system of the engine running `c`, or nullptr (an engine without one).
inline UISystem* systemOf(const Component& c) {
    Engine* e = c.owner() && c.owner()->world ? c.owner()->world : Engine::current();
    return e ? e->findSystem<UISystem>() : nullptr;
}

template <class T>
void enlist(WalkedList<T*>& list, T* item) {
    if (!list.contains(item)) list.add(item);
}

template <class T>
void unlist(WalkedList<T*>& list, T* item) {
    list.remove(item);
}

}  // namespace era::ui_detail
