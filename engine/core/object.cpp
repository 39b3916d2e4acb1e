#include "engine/core/object.h"

namespace era {

Object::Object() { ObjectTable::get().add(this, slot_, generation_); }
Object::Object(const Object&) { ObjectTable::get().add(this, slot_, generation_); }
Object::~Object() { ObjectTable::get().remove(slot_); }  // slot 0 (retired): nothing to do

void Object::retire() {
    ObjectTable::get().remove(slot_);
    slot_ = 0;
}

void ObjectTable::add(Object* object, uint32_t& slot, uint32_t& generation) {
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({nullptr, 0});
        // Every slot may come free at once: the free list grows with the table, here,
        // when objects are made, so destroying them never allocates.
        if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
    }
    Entry& e = slots_[slot];
    // Generations start at 1 and skip 0, which marks an empty Ref.
    if (++e.generation == 0) e.generation = 1;
    e.object = object;
    generation = e.generation;
}

void ObjectTable::remove(uint32_t slot) {
    if (slot == 0 || slot >= slots_.size()) return;
    Entry& e = slots_[slot];
    e.object = nullptr;
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(slot);
}

}  // namespace era
