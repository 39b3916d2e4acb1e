// game_manager.h - the scene's first actor: frame rate, touch mode, the level build,
// the game-on flag, reloading the scene to go on or replay, and a time-scale ramp.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"

namespace game {

class GameManager : public era::Component {
public:
    ERA_COMPONENT(GameManager)
    // Starts before every other component: it places the level the others read.
    int executionOrder() const override { return -1000; }

    static thread_local era::Ref<GameManager> instance;

    bool isGameOn = false;  // true while the player is running a level

    template <class V>
    void visit(V& v) {
        v("isGameOn", isGameOn);
    }
    template <class M>
    static void methods(M& m) {
        m.method("PauseGame", &GameManager::PauseGame);
        m.method("ResumGame", &GameManager::ResumGame);
    }

    void Awake() override;
    void Start() override;

    // Stores the level index + 1 and reloads the scene after `Delay` scaled seconds.
    void NextLevel(float Delay);
    // Marks a restart and reloads the scene after `Delay`; the stored level stays.
    void RestartLevel(float Delay);
    // Reloads after `Delay`, touching neither the stored level nor the restart flag.
    void ContinueGame(float Delay);
    void PauseGame();
    void ResumGame();

private:
    era::Routine LerpTime(float _lerpTimeTo, float _timeToTake);
    era::Routine NextLevelRoutine(float Delay);
    era::Routine RestartLevelRoutine(float Delay);
};

// The one flag that survives scene reloads: is the coming load a restart?
class GlobalVariables : public era::Component {
public:
    ERA_COMPONENT(GlobalVariables)
    static thread_local era::Ref<GlobalVariables> instance;

    bool saveLevel = false;

    template <class V>
    void visit(V& v) {
        v("saveLevel", saveLevel);
    }
    void Awake() override { MakeSingleton(); }

private:
    void MakeSingleton();
};

}  // namespace game
