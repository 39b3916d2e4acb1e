// test_support.h - a probe component, an engine per test, and a journal of lifecycle calls.
//
// Probe records every lifecycle call as "<object>.<step>" in journal(), so a test
// can read the order the engine called game code in. Its hooks (onAwake, onStart,
// onUpdate) let a test put behaviour into one step without a new component type.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/list.h"
#include "engine/core/log.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace era::test {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> calls;
    return calls;
}

// Position of the first entry equal to `call`, or -1.
inline int journalIndex(const std::string& call) {
    auto& j = journal();
    auto it = std::find(j.begin(), j.end(), call);
    return it == j.end() ? -1 : static_cast<int>(it - j.begin());
}

inline std::string fixture(const std::string& name) {
    return std::string(ERA_FIXTURE_DIR) + "/engine/" + name;
}

struct Stats {
    int hits = 0;
    template <class V>
    void visit(V& v) {
        v("hits", hits);
    }
};

struct Probe : Component {
    ERA_COMPONENT(Probe)

    float speed = 0;
    Ref<GameObject> other;
    Ref<Probe> peer;
    List<int> values;
    List<Ref<GameObject>> targets;
    Shared<Stats> stats;
    int order = 0;

    int awakes = 0, starts = 0, updates = 0, pings = 0, ticks = 0;
    float interval = 0.25f;
    std::function<void(Probe&)> onAwake, onStart, onUpdate;

    template <class V>
    void visit(V& v) {
        v("speed", speed);
        v("other", other);
        v("peer", peer);
        v("values", values);
        v("targets", targets);
        v("stats", stats);
        v("order", order);
    }
    template <class M>
    static void methods(M& m) {
        m.method("Ping", &Probe::Ping);
        m.routine("Timer", &Probe::Timer);
    }

    int executionOrder() const override { return order; }
    void Awake() override {
        ++awakes;
        note("awake");
        if (onAwake) onAwake(*this);
    }
    void Start() override {
        ++starts;
        note("start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        ++updates;
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void Ping() {
        ++pings;
        note("ping");
    }
    // Ticks once at start, then once every `interval` scaled seconds.
    Routine Timer() {
        for (;;) {
            ++ticks;
            co_await wait_seconds(interval);
        }
    }
    void note(const char* step) { journal().push_back(gameObject().name + "." + step); }
};

// A fresh engine with Probe registered, a quiet log and an empty journal.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        log().reset();
        log().setQuiet(true);
        journal().clear();
        registry.add<Probe>();
    }
    ~EngineTest() override { log().setQuiet(false); }

    Probe& probe(const std::string& name, GameObject* parent = nullptr) {
        return engine.createObject(name, parent).AddComponent<Probe>();
    }
    void frames(int n, double dt = 1.0 / 30.0) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    Probe& probeAt(const std::string& path) {
        GameObject* o = engine.find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return o->RequireComponent<Probe>();
    }

    ComponentRegistry registry;
    Engine engine{registry};
};

}  // namespace era::test
