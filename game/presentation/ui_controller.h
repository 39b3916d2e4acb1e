// ui_controller.h - the screen interface: menu until the first tap, the HUD with the
// progress bar, the level labels, the result panels with percentage and hearts, the
// final grades sequence, and the next-level controls.
#pragma once

#include "engine/core/component.h"
#include "engine/core/list.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

namespace game {

class UIController : public era::Component {
public:
    ERA_COMPONENT(UIController)

    Ref<GameObject> mainPanel;
    Ref<GameObject> restartPanel;
    Ref<GameObject> winPanel;
    Ref<GameObject> inGamePanel;
    List<Ref<era::Text>> finarpercentage;
    List<Ref<era::Text>> levelName;
    Ref<GameObject> tutorial;
    Ref<GameObject> finger;
    Ref<GameObject> swipetxt;
    Ref<era::Image> fillBar;
    Ref<era::Image> playerPosImage;
    List<Ref<era::Image>> heart;
    List<Ref<GameObject>> finalGrades;
    Ref<era::Image> endingFill;
    float finishLineDistance = 0.0f;  // runtime
    float newDistance = 0.0f;         // runtime
    List<Ref<era::Text>> levelText;
    static thread_local Ref<UIController> instance;
    bool isFirstTap = true;           // runtime

    template <class V>
    void visit(V& v) {
        v("mainPanel", mainPanel);
        v("restartPanel", restartPanel);
        v("winPanel", winPanel);
        v("inGamePanel", inGamePanel);
        v("finarpercentage", finarpercentage);
        v("levelName", levelName);
        v("tutorial", tutorial);
        v("finger", finger);
        v("swipetxt", swipetxt);
        v("fillBar", fillBar);
        v("playerPosImage", playerPosImage);
        v("heart", heart);
        v("finalGrades", finalGrades);
        v("endingFill", endingFill);
        v("levelText", levelText);
    }
    template <class M>
    static void methods(M& m) {
        m.method("RestartLevel", &UIController::RestartLevel);
        m.method("NextLevel", &UIController::NextLevel);
        m.method("NextLevelUpdateUI", &UIController::NextLevelUpdateUI);
        m.method("SetFinalGradesUI", &UIController::SetFinalGradesUI);
        m.method("StopGradesRotation", &UIController::StopGradesRotation);
        m.method("ShowNext", &UIController::ShowNext);
        m.method("ShowRestart", &UIController::ShowRestart);
    }

    void Awake() override { instance = this; }
    void Start() override;
    void Update() override;

    void StartTheGame();
    void ShowRestart();
    void ShowNext();
    void SetFinalPercentage(int percentage);
    void RestartLevel();
    void NextLevel();
    // The final grades sequence.
    void SetFinalGradesUI();
    void StopGradesRotation();
    // The next level in the same scene, without a reload.
    void NextLevelUpdateUI();

private:
    void CardArrived(int card);
};

}  // namespace game
