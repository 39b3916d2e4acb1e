// game_test_support.h - small helpers for the level and flow tests.
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/interfaces.h"
#include "game_world.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace game::testing {

// The component of type T on the object at `path`; fails the test when absent.
template <class T>
T& componentAt(GameWorld& world, const std::string& path) {
    era::GameObject* o = world.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    T* c = o->GetComponent<T>();
    if (!c) throw std::runtime_error("no " + std::string(T::kTypeName) + " on " + path);
    return *c;
}

// Records every analytics call, for checking ids, statuses and scores.
class RecordingAnalytics : public era::AnalyticsSdk {
public:
    void initialize() override { ++initializeCalls; }
    bool initialized() const override { return initializeCalls > 0; }
    void progression(era::ProgressionStatus status, const std::string& id) override {
        events.push_back({era::AnalyticsEvent::Kind::Progression, status, id, std::nullopt});
    }
    void progression(era::ProgressionStatus status, const std::string& id, int32_t score) override {
        events.push_back({era::AnalyticsEvent::Kind::Progression, status, id, score});
    }
    void design(const std::string& name) override {
        events.push_back({era::AnalyticsEvent::Kind::Design, era::ProgressionStatus::Start, name,
                          std::nullopt});
    }
    int initializeCalls = 0;
    std::vector<era::AnalyticsEvent> events;
};

}  // namespace game::testing
