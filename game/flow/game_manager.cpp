// game_manager.cpp - frame rate and touch mode, the level build, reloads and the time-scale ramp.
#include "game/flow/game_manager.h"

#include "engine/core/engine.h"
#include "game/flow/game_preferences.h"
#include "game/flow/sound.h"
#include "game/level/level_generator.h"

#include <algorithm>

namespace game {

thread_local era::Ref<GameManager> GameManager::instance = era::Ref<GameManager>::named("GameManager.instance");
thread_local era::Ref<GlobalVariables> GlobalVariables::instance = era::Ref<GlobalVariables>::named("GlobalVariables.instance");

namespace {
constexpr float kFixedStepPerScale = 0.02f;  // the fixed physics step follows the time scale
}

void GameManager::Awake() {
    instance = this;
    era::time().targetFrameRate = 30;
    era::input().multiTouchEnabled = false;  // only the first touch is the pointer
}

// Runs before every other Start: they all read the level placed here.
void GameManager::Start() {
    LevelGenerator::instance->GenerateLevel();
    sound::ApplySwitches();
    sound::PlayLevelMusic();
}

void GameManager::NextLevel(float Delay) {
    GlobalVariables::instance->saveLevel = false;
    GamePreferences::AdvanceLevel();
    isGameOn = false;
    StartCoroutine(NextLevelRoutine(Delay), "NextLevelRoutine");
}

void GameManager::RestartLevel(float Delay) {
    GlobalVariables::instance->saveLevel = true;
    isGameOn = false;
    StartCoroutine(RestartLevelRoutine(Delay), "RestartLevelRoutine");
}

void GameManager::ContinueGame(float Delay) {
    isGameOn = false;
    StartCoroutine(NextLevelRoutine(Delay), "NextLevelRoutine");
}

void GameManager::PauseGame() { StartCoroutine(LerpTime(0.2f, 0.5f), "LerpTime"); }
void GameManager::ResumGame() { StartCoroutine(LerpTime(1.0f, 0.5f), "LerpTime"); }

// Runs on the scaled clock, so lowering the scale also stretches the ramp itself.
era::Routine GameManager::LerpTime(float _lerpTimeTo, float _timeToTake) {
    const float endTime = static_cast<float>(era::time().time) + _timeToTake;
    const float startTimeScale = era::time().timeScale;
    float i = 0.0f;
    while (static_cast<float>(era::time().time) < endTime) {
        era::Time& t = era::time();
        i += (1.0f / _timeToTake) * t.deltaTime;
        t.timeScale = startTimeScale + (_lerpTimeTo - startTimeScale) * std::clamp(i, 0.0f, 1.0f);
        t.fixedDeltaTime = t.timeScale * kFixedStepPerScale;
        co_await era::next_frame();
    }
    era::Time& t = era::time();
    t.timeScale = _lerpTimeTo;
    t.fixedDeltaTime = t.timeScale * kFixedStepPerScale;
}

era::Routine GameManager::NextLevelRoutine(float Delay) {
    co_await era::wait_seconds(Delay);
    era::engine().LoadScene(era::engine().activeSceneName());
}

era::Routine GameManager::RestartLevelRoutine(float Delay) {
    co_await era::wait_seconds(Delay);
    era::engine().LoadScene(era::engine().activeSceneName());
}

// The first copy survives reloads; the copy a reloaded scene brings removes itself.
void GlobalVariables::MakeSingleton() {
    if (instance && instance.get() != this) {
        era::engine().destroy(gameObject());
        return;
    }
    instance = this;
    era::engine().dontDestroyOnLoad(gameObject());
}

}  // namespace game
