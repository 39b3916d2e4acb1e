// ui_controller.h - the screen interface: menu until the first tap, the HUD with the
// progress bar, the level labels, the result panels with percentage and hearts, the
// final grades sequence, and the next-level controls.
#pragma once

#include "engine/core/component.h"
#include "engine/core/list.h"
#include "engine/ui/ui.h"
#include "game/model/records.h"

#include <glm/glm.hpp>

#include <string>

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

    // Optional parts; a scene without them plays as before. The era's opening
    // moment: shown for introSeconds after the first tap (and as a level ahead
    // becomes current) before play starts; 0 s starts play at the tap.
    Ref<GameObject> introPanel;
    List<Ref<era::Text>> introText;  // "1950s · Rock 'n' Roll Diner"
    float introSeconds = 0.0f;
    List<Ref<era::Text>> decadeText;  // "1950s", kept in view on the HUD
    // The first level's pointing hand, until the first right choice ever.
    Ref<GameObject> teachHand;
    glm::vec2 teachHandOffset{60.0f, -150.0f};  // from the right button's centre
    // Grade cards: above 0, a card reads "N/out of" and lights N stars of its row.
    int gradeOutOf = 0;
    List<Ref<GameObject>> gradeStars;  // per card, a row of star images
    float gradeSwing = 1.0f;           // the cards' swing, as a share of 25..45 degrees
    // Played on a win, in the level's palette (LevelInfo.palette) when it has one.
    Ref<GameObject> celebration;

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
        v("introPanel", introPanel);
        v("introText", introText);
        v("introSeconds", introSeconds);
        v("decadeText", decadeText);
        v("teachHand", teachHand);
        v("teachHandOffset", teachHandOffset);
        v("gradeOutOf", gradeOutOf);
        v("gradeStars", gradeStars);
        v("gradeSwing", gradeSwing);
        v("celebration", celebration);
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
        m.method("EndIntro", &UIController::EndIntro);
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

    // The intro is showing: play waits for it.
    bool introShowing() const { return introShowing_; }
    // The era's title as the intro shows it: "1950s · Rock 'n' Roll Diner".
    static std::string eraTitle(int year, const std::string& levelName);
    // The decade a year belongs to: 1955 -> "1950s".
    static std::string decadeOf(int year);
    // A grade card's label: "3" alone without an out-of number, else "3/5".
    static std::string gradeLabel(int grade, int outOf);

private:
    void CardArrived(int card);
    void ShowLevelTitle();
    void ShowIntro(bool holdsPlay);
    void EndIntro();
    void BeginPlay();
    void UpdateTeachHand();
    void Celebrate();
    bool introShowing_ = false;    // runtime
    bool introHoldsPlay_ = false;  // runtime: the run starts when it ends
    bool handLearned_ = false;     // runtime: read from the preferences once per level
};

}  // namespace game
