// level_generator.h - places the current level, the level ahead and the gate between them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/list.h"
#include "game/model/records.h"

namespace game {

class LevelGenerator : public era::Component {
public:
    ERA_COMPONENT(LevelGenerator)
    static thread_local Ref<LevelGenerator> instance;

    float levelLengt = 0.0f;             // one level's length along z
    List<Ref<GameObject>> levels;        // level templates in play order
    List<Ref<GameObject>> panels;        // the clothing choice panels (shared with every LevelInfo)

    Ref<GameObject> thisLevel;           // the current level's copy
    Ref<GameObject> nextLevel;           // the level ahead
    List<Ref<GameObject>> previousLevel; // copies left behind by in-scene advances
    int currentLevel = 0;

    template <class V>
    void visit(V& v) {
        v("levelLengt", levelLengt);
        v("levels", levels);
        v("panels", panels);
        v.runtime("thisLevel", thisLevel);
        v.runtime("nextLevel", nextLevel);
        v.runtime("previousLevel", previousLevel);
    }

    void Awake() override { instance = this; }

    void GenerateLevel();
    void GenerateNextLevel();
    // The in-scene advance to the level ahead.
    void UpdateLevel();

private:
    void ShuffleList();
    // Copies `level` at a world pose as a child of the generator.
    GameObject& Place(const GameObject& level, const glm::vec3& position, const glm::quat& rotation);
    // The gate announcing nextLevel at thisLevel's gate position, attached to `owner`.
    void PlaceGate(GameObject& owner);
};

}  // namespace game
