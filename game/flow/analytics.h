// analytics.h - reports level progress to the analytics service; survives reloads.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace game {

class Analytics : public era::Component {
public:
    ERA_COMPONENT(Analytics)
    static thread_local era::Ref<Analytics> instance;

    template <class V>
    void visit(V&) {}

    void Awake() override { MakeSingleton(); }
    void Start() override;

    void GameStartLevel(int gameLevel);
    void GameEndLevel(int gameLevel, int score);
    void GameRetryLevel(int gameLevel);
    void ReturnToEarth();
    void MarsUnlocked();
    void UpgradeSpeed();
    void UpgradeOfflineCoins();
    void UpgradeFollowers();
    void TravelToMars();

    // "Level" followed by the level index in decimal digits.
    static std::string levelId(int gameLevel);

private:
    void MakeSingleton();
};

}  // namespace game
