// field_visit.h - what a component's visit(v) may list, and the visitor that fixes up copies.
//
// A component lists its fields once, in a template member:
//   template <class V> void visit(V& v) { v("speed", speed); v.runtime("target", target); }
// Each visitor is a class with operator()(name, field) and runtime(name, field):
//   CopyFixup        (here) after a template is copied member by member, points
//                    references inside the copied hierarchy at the copies and
//                    gives the copy its own lists and records;
//   JsonFieldReader  (engine/serialize/fields.h) reads fields from a scene file;
//                    the component registry instantiates it per type.
//
// Field types: bool, int, float, std::string, glm::vec2/3/4, glm::quat (Euler
// degrees in files), enums (a number, or a name where EnumNames<E> lists them),
// Ref<GameObject>, Ref<SomeComponent>, List<T>, Shared<T>, std::array<T, N>,
// DefinedName<K> and NameRef<K> (below), and records with their own visit(); a
// record may also have `std::string check(std::string& at) const`, run once it
// is read: a non-empty result is a load error at the record (or at the record's
// place extended by `at`, such as "/lathe/3").
#pragma once

#include "engine/core/list.h"
#include "engine/core/object.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace era {

// Names for an enum's values in scene files, in value order from 0. A number
// outside them is refused, unless the specialisation also gives
// `static constexpr const char* otherNumbers`: what the game does with such a
// value. Then any 32-bit number loads as it is, with a warning naming the place.
template <class E>
struct EnumNames {
    static constexpr const char* const* names = nullptr;
    static constexpr int count = 0;
};

// Names one part of a scene defines and others refer to (a ShapeLibrary's shapes,
// a renderer's `shape`), read as strings. The scene reader collects both over a
// whole build, includes and templates too, so a reference to a name nothing
// defines, or a name defined twice, is a load error at its place in the file.
// `Kind` gives `static constexpr const char* kWhat` ("shape") for messages and
// `kDefinedBy` (the component type that defines them).
template <class Kind>
struct DefinedName {
    std::string name;
};
template <class Kind>
struct NameRef {
    std::string name;  // empty: none
};

class CopyFixup;

// A record: a plain struct with its own visit().
template <class T>
concept VisitableRecord = requires(T& t, CopyFixup& v) { t.visit(v); };

class CopyFixup {
public:
    // Maps each original object or component to its copy.
    using Map = std::unordered_map<const Object*, Object*>;
    explicit CopyFixup(const Map& map) : map_(map) {}

    template <class T>
    void operator()(const char*, T& field) {
        fix(field);
    }
    // Runtime lists and records are duplicated too, so a copy never shares them.
    template <class T>
    void runtime(const char*, T& field) {
        fix(field);
    }

private:
    template <class T>
    void fix(T&) {}
    template <class T>
    void fix(Ref<T>& ref) {
        if (T* target = ref.get()) {
            auto it = map_.find(target);
            if (it != map_.end()) {
                const char* label = ref.label();
                ref = Ref<T>(static_cast<T*>(it->second));
                ref.setLabel(label);
            }
        }
    }
    template <class T>
    void fix(List<T>& list) {
        list = list.duplicate();
        for (T& item : list) fix(item);
    }
    template <class T, size_t N>
    void fix(std::array<T, N>& a) {
        for (T& item : a) fix(item);
    }
    template <class T>
    void fix(Shared<T>& shared) {
        shared = shared.duplicate();
        fix(*shared);
    }
    template <class T>
        requires VisitableRecord<T>
    void fix(T& record) {
        record.visit(*this);
    }

    const Map& map_;
};

}  // namespace era
