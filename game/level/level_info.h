// level_info.h - a level's authored data, and the opening of one clothing panel per checkpoint.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/list.h"
#include "engine/core/sound_names.h"
#include "game/model/records.h"

#include <string>

namespace game {

class LevelInfo : public era::Component {
public:
    ERA_COMPONENT(LevelInfo)

    bool isCustom = false;
    Shared<Character> levelClothe;           // the level's outfit; its year is the right answer
    List<Customized> customizedLevel;
    List<Ref<GameObject>> checkPoints;
    std::string levelName;
    Ref<GameObject> finishLine;
    Ref<GameObject> gate;                    // template of the gate announcing this level
    Ref<GameObject> gatePosition;            // where the next level's gate stands
    List<Ref<GameObject>> clothPanels;       // runtime: the generator's panel list itself
    List<int> falseYears;                    // wrong years offered while this level is current
    Ref<GameObject> usedPanel;               // runtime: the panel opened last
    era::MusicName music;                    // the loop heard while this level is current
    // The sky behind the street while this level is current (the main camera's
    // clear colour); alpha 0, the default, leaves the camera's own.
    glm::vec4 skyColor{0.0f};
    List<glm::vec4> palette;                 // optional: the era's colours, for its win burst

    template <class V>
    void visit(V& v) {
        v("isCustom", isCustom);
        v("levelClothe", levelClothe);
        v("customizedLevel", customizedLevel);
        v("checkPoints", checkPoints);
        v("levelName", levelName);
        v("finishLine", finishLine);
        v("gate", gate);
        v("gatePosition", gatePosition);
        v.runtime("clothPanels", clothPanels);
        v("falseYears", falseYears);
        v.runtime("usedPanel", usedPanel);
        v("music", music);
        v("skyColor", skyColor);
        v("palette", palette);
    }

    void Start() override;
    // Opens one panel not yet opened in this level, at random.
    void SetPanelActive();
    // Hides the panel opened last.
    void DisablePanel();
    // Takes the panel list again and resets every panel for a new level.
    void UpdateLevelInfo();

private:
    void ShuffleList();
};

}  // namespace game
