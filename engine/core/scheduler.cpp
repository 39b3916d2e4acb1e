#include "engine/core/scheduler.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/guard.h"

#include <algorithm>


namespace era {

void Scheduler::reserve(size_t routines, size_t calls) {
    while (routines_.size() < routines) routines_.emplace_back().name.reserve(kNameRoom);
    while (calls_.size() < calls) calls_.emplace_back().name.reserve(kNameRoom);
    if (running_.capacity() < 8) running_.reserve(8);
    if (callName_.capacity() < kNameRoom) callName_.reserve(kNameRoom);
}

void Scheduler::start(Component& owner, Routine routine, std::string_view name, double now,
                      uint64_t frame) {
    if (!routine.handle) return;
    size_t index = routines_.size();
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (!routines_[i].alive) {
            index = i;
            break;
        }
    }
    if (index == routines_.size()) routines_.emplace_back();
    RoutineEntry& slot = routines_[index];
    slot.owner = Ref<Component>(&owner);
    slot.name.assign(name);
    slot.handle = routine.release();
    slot.alive = true;
    slot.waitFrame = false;
    slot.wakeAt = now;
    // Runs to its first wait now, as the caller expects.
    resume(index, now, frame);
}

bool Scheduler::resume(size_t index, double now, uint64_t frame) {
    Routine::Handle handle = routines_[index].handle;
    Component* owner = routines_[index].owner.get();
    if (!owner) {
        end(routines_[index]);
        return false;
    }
    routines_[index].lastFrame = frame;
    auto& promise = handle.promise();
    promise.wait = Routine::promise_type::Wait::None;
    running_.push_back({handle, false});
    {
        era::RunningAs running(owner);
        handle.resume();
    }
    bool stopped = running_.back().stopped;
    running_.pop_back();
    if (stopped) {
        handle.destroy();
        return false;
    }
    // The routine may have started others, so the pool may have moved.
    RoutineEntry& entry = routines_[index];
    if (promise.error) {
        std::exception_ptr error = std::exchange(promise.error, nullptr);
        guarded(owner, entry.name.empty() ? "routine" : entry.name.c_str(),
                [&] { std::rethrow_exception(error); });
        end(entry);
        return false;
    }
    if (entry.handle.done()) {
        end(entry);
        return false;
    }
    entry.waitFrame = promise.wait != Routine::promise_type::Wait::Seconds;
    entry.wakeAt = now + (entry.waitFrame ? 0.0 : promise.seconds);
    return true;
}

void Scheduler::end(RoutineEntry& entry) {
    // A routine on the resume stack (itself, or one that started the caller) is
    // destroyed by its resume() once it has suspended, never under its own feet.
    auto running = std::find_if(running_.begin(), running_.end(),
                                [&](const Running& r) { return r.handle == entry.handle; });
    if (entry.handle && running != running_.end()) {
        running->stopped = true;
    } else if (entry.handle) {
        entry.handle.destroy();
    }
    entry.handle = {};
    entry.alive = false;
    entry.owner.reset();
}

void Scheduler::stop(Component& owner, std::string_view name) {
    Ref<Component> ref(&owner);
    for (auto& e : routines_) {
        if (e.alive && e.owner == ref && e.name == name) end(e);
    }
}

void Scheduler::stopAll(const Component& owner) {
    for (auto& e : routines_) {
        if (e.alive && e.owner.get() == &owner) end(e);
    }
    for (auto& c : calls_) {
        if (c.alive && c.owner.get() == &owner) {
            c.alive = false;
            c.method = nullptr;
        }
    }
}

void Scheduler::invoke(Component& owner, std::string_view name,
                       const std::function<void(Component&)>& method, double dueTime) {
    CallEntry* slot = nullptr;
    for (auto& c : calls_) {
        if (!c.alive) {
            slot = &c;
            break;
        }
    }
    if (!slot) slot = &calls_.emplace_back();
    slot->owner = Ref<Component>(&owner);
    slot->name.assign(name);
    slot->method = method;
    slot->dueTime = dueTime;
    slot->order = callOrder_++;
    slot->alive = true;
}

void Scheduler::update(double now, uint64_t frame) {
    // Routines started during this pass first run at their start; only the ones
    // that existed before are resumed here.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.alive) continue;
        Component* owner = e.owner.get();
        if (!owner) {
            end(e);
            continue;
        }
        if (!owner->owner() || !owner->owner()->activeInHierarchy()) continue;
        if (e.lastFrame == frame) continue;
        if (!e.waitFrame && now < e.wakeAt) continue;
        resume(i, now, frame);
    }

    // Due calls in the order they fall due, then the order they were made. Calls
    // made during this pass wait for the next frame, so a method that schedules
    // itself with no delay cannot hold the frame forever.
    const uint64_t madeBefore = callOrder_;
    for (;;) {
        CallEntry* next = nullptr;
        for (auto& c : calls_) {
            if (!c.alive || c.dueTime > now || c.order >= madeBefore) continue;
            if (!next || c.dueTime < next->dueTime ||
                (c.dueTime == next->dueTime && c.order < next->order)) {
                next = &c;
            }
        }
        if (!next) break;
        next->alive = false;
        Component* owner = next->owner.get();
        auto method = std::move(next->method);
        callName_.assign(next->name);
        next->method = nullptr;
        if (owner && method) {
            runAs(owner, callName_.c_str(), [&] { method(*owner); });
        }
    }
}

size_t Scheduler::routineCount() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& e) { return e.alive; }));
}

size_t Scheduler::pendingCallCount() const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [](auto& c) { return c.alive; }));
}

void Scheduler::clear() {
    for (auto& e : routines_) {
        if (e.alive) end(e);
    }
    // The entries stay, for the next scene's calls.
    for (auto& c : calls_) {
        c.alive = false;
        c.method = nullptr;
        c.owner.reset();
    }
}

}  // namespace era
