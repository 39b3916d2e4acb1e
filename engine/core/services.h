// services.h - the services a running game is given, found by their type.
//
// The engine names no service: whoever composes a game (the runtime) provides
// each one under its interface, and game code asks for it by that interface:
//   runtime:  engine.services.provide<era::Haptics>(&haptics);
//   game:     era::engine().service<era::Haptics>().play(pattern);
// Providing a type again replaces it (a test swaps in its own recorder).
#pragma once

#include <stdexcept>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace era {

class ServiceRegistry {
public:
    // T is always named: a store provided as its own class would not be found
    // under the interface game code asks for. nullptr takes the service away.
    template <class T>
    void provide(std::type_identity_t<T>* service) {
        if (service) {
            services_[typeid(T)] = service;
        } else {
            services_.erase(typeid(T));
        }
    }
    template <class T>
    T* find() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Throws when no such service was provided: a composition fault, not a game one.
    template <class T>
    T& get() const {
        if (T* s = find<T>()) return *s;
        throw std::logic_error(std::string("no service provides ") + typeid(T).name());
    }

private:
    std::unordered_map<std::type_index, void*> services_;
};

}  // namespace era
