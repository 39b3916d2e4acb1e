// scheduler.h - runs resumable routines and scheduled calls by name.
//
// Both live in fixed pools that are reused, so a steady frame allocates
// nothing here. Each entry holds a Ref to its owning component: when the owner
// is destroyed the entry ends without running. Routines of an inactive object
// wait (they are not resumed until it is active again); scheduled calls run
// whether or not the object is active. Routines and calls made during an update
// wait for the next one, and ended entries are marked, not moved: the list rule
// of list.h, kept by the pools themselves.
#pragma once

#include "engine/core/object.h"
#include "engine/routine/routine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace era {

class Component;

class Scheduler {
public:
    // The pools start with room for a level's routines and calls.
    Scheduler() {
        reserve(kRoutines, kCalls);
        RoutineFrames::reserve(kRoutines / 4);
    }

    // Runs the routine until its first wait (inside the fault guard), then keeps it.
    void start(Component& owner, Routine routine, std::string_view name, double now, uint64_t frame);
    void stop(Component& owner, std::string_view name);
    void stopAll(const Component& owner);
    void invoke(Component& owner, std::string_view name, const std::function<void(Component&)>& method,
                double dueTime);
    // Room for at least this many routines and calls, names included, so that
    // starting one in a frame takes a free entry instead of allocating.
    void reserve(size_t routines, size_t calls);

    // Resumes the routines whose wait is over and runs the due calls. `now` is the scaled clock.
    void update(double now, uint64_t frame);

    size_t routineCount() const;
    size_t pendingCallCount() const;
    void clear();

private:
    struct RoutineEntry {
        Ref<Component> owner;
        std::string name;
        Routine::Handle handle{};
        double wakeAt = 0.0;
        bool waitFrame = false;
        bool alive = false;
        uint64_t lastFrame = 0;  // a routine is resumed at most once a frame
    };
    struct CallEntry {
        Ref<Component> owner;
        std::string name;
        std::function<void(Component&)> method;
        double dueTime = 0.0;
        uint64_t order = 0;
        bool alive = false;
    };
    // Resumes once; returns false when the routine is finished (or failed).
    bool resume(size_t index, double now, uint64_t frame);
    void end(RoutineEntry& entry);

    std::vector<RoutineEntry> routines_;
    // The routines being resumed, innermost last: stopping one of them defers
    // destroying its frame until it has suspended.
    struct Running {
        Routine::Handle handle;
        bool stopped;
    };
    std::vector<Running> running_;
    std::vector<CallEntry> calls_;
    std::string callName_;  // the name of the call running, kept: its entry may be reused under it
    uint64_t callOrder_ = 0;

    static constexpr size_t kRoutines = 32;
    static constexpr size_t kCalls = 32;
    static constexpr size_t kNameRoom = 48;
};

}  // namespace era
