// object.h - identity of everything a scene holds, and handles that know when it is gone.
//
// Every scene object and component registers in its thread's table of slots.
// A Ref<T> stores the slot and the slot's generation; when the object is
// destroyed the generation moves on, so every Ref to it reads as empty from then
// on. Nothing dangles after a destroy or a scene reload, and "refers to a live
// copy" is a real test (`if (instance)`).
//
// Dereferencing an empty Ref throws MissingReference, naming the field it was
// loaded into. The fault guard (guard.h) turns that into "this step ends, the
// game goes on".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace era {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const char* what)
        : std::runtime_error(std::string("missing reference ") + (what ? what : "(unnamed)")) {}
};

class Object {
public:
    Object();
    Object(const Object&);  // a copy is a new object with its own slot
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // Gone for every Ref from now on, as if destroyed, while its memory lives
    // on until the real destruction (the engine keeps destroyed objects until
    // the frame drawn from them is done). Its slot goes to the next new object.
    void retire();

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Slot table shared by all Refs. Slot 0 is never used, so a zeroed Ref is empty.
// One per thread: objects live and die on the thread of the engine that runs them.
class ObjectTable {
public:
    // Inlined: every Ref dereference comes through here.
    [[gnu::always_inline]] static ObjectTable& get() {
        static thread_local ObjectTable table;
        return table;
    }
    void add(Object* object, uint32_t& slot, uint32_t& generation);
    void remove(uint32_t slot);
    Object* find(uint32_t slot, uint32_t generation) const {
        if (slot == 0 || slot >= slots_.size()) return nullptr;
        const Entry& e = slots_[slot];
        return e.generation == generation ? e.object : nullptr;
    }
    size_t liveCount() const { return slots_.size() - 1 - free_.size(); }

private:
    ObjectTable() { slots_.push_back({nullptr, 0}); }
    struct Entry {
        Object* object;
        uint32_t generation;
    };
    std::vector<Entry> slots_;
    std::vector<uint32_t> free_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, like a pointer
        if (object) {
            slot_ = object->slot();
            generation_ = object->generation();
        }
    }
    Ref(T& object) : Ref(&object) {}
    // An empty handle that names what it stands for in "missing reference ..." messages.
    static Ref named(const char* label) {
        Ref r;
        r.label_ = label;
        return r;
    }
    Ref(const Ref&) = default;
    // Assigning keeps this field's own label, so `timerBar = nullptr` still
    // reports "missing reference timerBar" later; an unlabelled Ref takes the source's.
    Ref& operator=(const Ref& other) {
        slot_ = other.slot_;
        generation_ = other.generation_;
        if (!label_) label_ = other.label_;
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {  // NOLINT
        label_ = other.label();
    }

    // The live object, or nullptr when the handle is empty or the object is gone.
    T* get() const {
        return static_cast<T*>(ObjectTable::get().find(slot_, generation_));
    }
    T* operator->() const { return require(); }
    T& operator*() const { return *require(); }
    T* require() const {
        T* object = get();
        if (!object) throw MissingReference(label_);
        return object;
    }

    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    template <class U>
    bool operator!=(const Ref<U>& other) const {
        return !(*this == other);
    }
    bool operator==(const T* other) const { return get() == other; }

    // The field name used in "missing reference ..." messages; set by the scene loader.
    const char* label() const { return label_; }
    void setLabel(const char* label) { label_ = label; }

    void reset() {
        slot_ = 0;
        generation_ = 0;
    }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    const char* label_ = nullptr;
};

}  // namespace era
