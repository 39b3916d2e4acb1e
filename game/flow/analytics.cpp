// analytics.cpp - level progress to the analytics SDK, through the surviving reporter.
#include "game/flow/analytics.h"

#include "engine/core/engine.h"
#include "engine/platform/interfaces.h"

namespace game {

thread_local era::Ref<Analytics> Analytics::instance = era::Ref<Analytics>::named("Analytics.instance");

// The first reporter survives reloads; the copy a reloaded scene brings removes itself.
void Analytics::MakeSingleton() {
    if (instance && instance.get() != this) {
        era::engine().destroy(gameObject());
        return;
    }
    instance = this;
    era::engine().dontDestroyOnLoad(gameObject());
}

// The SDK's initialise is idempotent, so a second start does no harm.
void Analytics::Start() { era::engine().service<era::AnalyticsSdk>().initialize(); }

std::string Analytics::levelId(int gameLevel) { return "Level" + std::to_string(gameLevel); }

void Analytics::GameStartLevel(int gameLevel) {
    era::engine().service<era::AnalyticsSdk>().progression(era::ProgressionStatus::Start, levelId(gameLevel));
}
void Analytics::GameEndLevel(int gameLevel, int score) {
    era::engine().service<era::AnalyticsSdk>().progression(era::ProgressionStatus::Complete, levelId(gameLevel),
                                          score);
}
// Reported when the restart panel shows after a loss: a failure, despite the name.
void Analytics::GameRetryLevel(int gameLevel) {
    era::engine().service<era::AnalyticsSdk>().progression(era::ProgressionStatus::Fail, levelId(gameLevel));
}

void Analytics::ReturnToEarth() { era::engine().service<era::AnalyticsSdk>().design("Return_To_Earth"); }
void Analytics::MarsUnlocked() { era::engine().service<era::AnalyticsSdk>().design("Mars_Unlocked"); }
void Analytics::UpgradeSpeed() { era::engine().service<era::AnalyticsSdk>().design("Upgrade_Speed"); }
void Analytics::UpgradeOfflineCoins() { era::engine().service<era::AnalyticsSdk>().design("Upgrade_Offline_coins"); }
void Analytics::UpgradeFollowers() { era::engine().service<era::AnalyticsSdk>().design("Upgrade_Followers"); }
void Analytics::TravelToMars() { era::engine().service<era::AnalyticsSdk>().design("Travel_to_Mars"); }

}  // namespace game
