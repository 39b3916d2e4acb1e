// ui_controller.cpp - the menu until the first tap, the HUD's progress bar and labels,
// the result panels with percentage and hearts, the next and restart controls, the
// interface side of going on in place, and the final grades sequence.
#include "game/presentation/ui_controller.h"

#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/analytics.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/flow/sound.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_helpers.h"
#include "game/runner/player_controller.h"

#include <cmath>
#include <string>

namespace game {

thread_local Ref<UIController> UIController::instance = Ref<UIController>::named("UIController.instance");

namespace {

// Local x of the runner marker at the finish, in its parent's canvas units.
constexpr float kMarkerTrack = 367.0f;

LevelInfo& currentLevelInfo() {
    return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>("LevelInfo");
}

float runnerToFinish(const LevelInfo& level) {
    return level.finishLine->transform.position().z -
           PlayerController::instance->transform().position().z;
}

}  // namespace

void UIController::Start() {
    mainPanel->SetActive(true);
    restartPanel->SetActive(false);
    winPanel->SetActive(false);
    inGamePanel->SetActive(false);
    endingBarOf(*endingFill).SetActive(false);
    for (Ref<era::Text>& label : finarpercentage) label->SetText("");
    for (Ref<era::Text>& label : levelText) label->SetText(levelLabel(GamePreferences::GetLevel()));
    LevelInfo& level = currentLevelInfo();
    for (Ref<era::Text>& label : levelName) label->SetText(upperCase(level.levelName));
    finishLineDistance = runnerToFinish(level);
    for (Ref<GameObject>& card : finalGrades) {
        card->SetActive(false);
        era::tweens().localMoveX(*card, 800.0f, 0.1f);
    }
    ShowLevelTitle();
    if (introPanel) introPanel->SetActive(false);
    if (teachHand) {
        teachHand->SetActive(false);
        handLearned_ = GamePreferences::IsChoiceLearned();
    }
}

void UIController::Update() {
    // A press on the interface (the settings gear, its panel) is the interface's own.
    const era::UISystem* ui = era::engine().findSystem<era::UISystem>();
    const bool onInterface = ui && ui->pressedOnInterface();
    if (era::input().pointerDown() && isFirstTap && !onInterface) {
        StartTheGame();
        isFirstTap = false;
    }
    newDistance = runnerToFinish(currentLevelInfo());
    // The image keeps the fill within 0..1, so the bar stops at the finish line.
    fillBar->SetFillAmount(1.0f - newDistance / finishLineDistance);
    playerPosImage->transform().localPosition.x = fillBar->fillAmount() * kMarkerTrack;
    UpdateTeachHand();
}

// The level starts at the tap, for analytics too; with an opening moment the run
// itself starts when the moment ends.
void UIController::StartTheGame() {
    sound::Play(sound::kTap);
    if (introPanel && introSeconds > 0.0f) {
        mainPanel->SetActive(false);
        ShowIntro(true);
    } else {
        BeginPlay();
    }
    Analytics::instance->GameStartLevel(GamePreferences::GetLevel());
}

void UIController::BeginPlay() {
    GameManager::instance->isGameOn = true;
    CameraController::instance->allowFollow = true;
    mainPanel->SetActive(false);
    inGamePanel->SetActive(true);
    PlayerController::instance->StartGame();
}

void UIController::ShowRestart() {
    restartPanel->SetActive(true);
    inGamePanel->SetActive(false);
    Analytics::instance->GameRetryLevel(GamePreferences::GetLevel());
    GameManager::instance->isGameOn = false;
}

void UIController::ShowNext() {
    winPanel->SetActive(true);
    Analytics::instance->GameEndLevel(GamePreferences::GetLevel(), 100);  // whatever the percentage
    inGamePanel->SetActive(false);
    GameManager::instance->isGameOn = false;
    Celebrate();
}

// ---- The era's opening moment

std::string UIController::decadeOf(int year) {
    const int decade = year - ((year % 10) + 10) % 10;  // floor, for years before 0 too
    return std::to_string(decade) + "s";
}

std::string UIController::eraTitle(int year, const std::string& levelName) {
    return levelName.empty() ? decadeOf(year) : decadeOf(year) + " \xc2\xb7 " + levelName;
}

void UIController::ShowLevelTitle() {
    if (introText.Count() == 0 && decadeText.Count() == 0) return;
    const LevelInfo& level = currentLevelInfo();
    const int year = level.levelClothe->_year;
    const std::string title = eraTitle(year, level.levelName);
    for (Ref<era::Text>& label : introText) label->SetText(title);
    const std::string decade = decadeOf(year);
    for (Ref<era::Text>& label : decadeText) label->SetText(decade);
}

void UIController::ShowIntro(bool holdsPlay) {
    introHoldsPlay_ = holdsPlay;
    introShowing_ = true;
    introPanel->SetActive(true);
    Invoke("EndIntro", introSeconds);
}

void UIController::EndIntro() {
    if (!introShowing_) return;
    introShowing_ = false;
    introPanel->SetActive(false);
    if (introHoldsPlay_) BeginPlay();
}

// ---- The first level's pointing hand

void UIController::UpdateTeachHand() {
    if (!teachHand) return;
    bool show = false;
    if (!handLearned_ && GameManager::instance->isGameOn && GamePreferences::GetLevel() == 0) {
        const LevelInfo& level = currentLevelInfo();
        const int rightYear = level.levelClothe->_year;
        for (const Ref<GameObject>& panel : LevelGenerator::instance->panels) {
            if (!panel || !panel->activeInHierarchy()) continue;
            for (era::Transform* child : panel->transform.children()) {
                const ButtonEvent* choice = child->gameObject().GetComponent<ButtonEvent>();
                if (!choice || choice->year != rightYear ||
                    !child->gameObject().activeInHierarchy())
                    continue;
                if (ButtonEvent::isSelected(*child)) {
                    handLearned_ = true;
                    GamePreferences::SetChoiceLearned();
                    break;
                }
                // A tap's worth of bob toward the piece, on the real clock (choices run in slow
                // motion).
                const float bob =
                    0.5f + 0.5f * std::sin(static_cast<float>(era::time().unscaledTime) * 7.0f);
                const glm::vec2 at = era::UISystem::canvasPosition(child->gameObject()) +
                                     teachHandOffset + glm::vec2(0.0f, 30.0f * bob);
                glm::vec3& local = teachHand->transform.localPosition;
                local.x = at.x;
                local.y = at.y;
                show = true;
            }
            if (show || handLearned_) break;
        }
    }
    if (teachHand->activeSelf() != show) teachHand->SetActive(show);
}

// ---- A win's burst of the era's colours

void UIController::Celebrate() {
    if (!celebration) return;
    const LevelInfo& level = currentLevelInfo();
    // Walked in place: the win's frame makes no list.
    int i = 0;
    celebration->ForEachComponentInChildren<era::ParticleSystem>(
        [&](era::ParticleSystem& burst) {
            if (level.palette.Count() > 0) burst.color = level.palette[i % level.palette.Count()];
            burst.Play();
            ++i;
        },
        true);
}

void UIController::SetFinalPercentage(int percentage) {
    for (Ref<era::Text>& label : finarpercentage) label->SetText(std::to_string(percentage) + "%");
    bool heartShown = false;
    for (Ref<era::Image>& h : heart) {
        era::tweenFill(*h, static_cast<float>(percentage) / 100.0f, 1.5f);
        heartShown = heartShown || h->gameObject().activeInHierarchy();
    }
    // The hearts fill together: one pop as they begin (three at once would only be louder).
    if (percentage > 0 && heartShown) sound::Play(sound::kHeart);
}

void UIController::RestartLevel() { GameManager::instance->RestartLevel(0.1f); }

void UIController::NextLevel() { GameManager::instance->NextLevel(0.1f); }

// ---- Going on to the level ahead without a reload

void UIController::NextLevelUpdateUI() {
    GameManager::instance->isGameOn = true;
    CameraController::instance->allowFollow = true;
    mainPanel->SetActive(false);
    winPanel->SetActive(false);
    inGamePanel->SetActive(true);
    for (int i = 0; i < heart.Count(); ++i) heart[i]->SetFillAmount(0.0f);

    LevelGenerator::instance->UpdateLevel();
    Analytics::instance->GameStartLevel(GamePreferences::GetLevel());

    // The cards slide back out of sight while hidden, ready for the next ending.
    for (int i = 0; i < finalGrades.Count(); ++i) {
        GameObject& card = *finalGrades[i];
        card.SetActive(false);
        era::tweens().localMoveX(card, 800.0f, 0.1f);
    }
    endingBarOf(*endingFill).SetActive(false);
    if (celebration) {
        std::vector<era::ParticleSystem*> bursts;
        celebration->GetComponentsInChildren(bursts, true);
        for (era::ParticleSystem* burst : bursts) burst->Stop();
    }

    // ASCII letters only, as on the gate sign; other UTF-8 bytes pass through.
    const std::string name =
        upperCase(LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>().levelName);
    for (int i = 0; i < levelName.Count(); ++i) levelName[i]->SetText(name);
    const std::string number = levelLabel(GamePreferences::GetLevel());
    for (int i = 0; i < levelText.Count(); ++i) levelText[i]->SetText(number);
    ShowLevelTitle();
    // The level ahead opens with its era while the runner walks to its street.
    if (introPanel && introSeconds > 0.0f) ShowIntro(false);
}

// ---- The final grades: three swinging cards, each adding its slot grade to the ending bar

namespace {

constexpr float kCardInX = 400.0f;
constexpr float kCardSlide = 0.5f;
constexpr float kBarFill = 0.25f;
constexpr float kGradePoints = 15.0f;  // three right slots fill the bar

era::Text& cardLabel(const Ref<GameObject>& card) {
    return card->transform.child(0).gameObject().RequireComponent<era::Text>(
        "the grade card's label (on its first child)");
}

}  // namespace

std::string UIController::gradeLabel(int grade, int outOf) {
    return outOf > 0 ? std::to_string(grade) + "/" + std::to_string(outOf) : std::to_string(grade);
}

// Started by the grade camera's arrival.
void UIController::SetFinalGradesUI() {
    for (Ref<GameObject>& card : finalGrades) {
        card->SetActive(true);
        const float a = static_cast<float>(era::random().Range(25, 45)) * gradeSwing;
        era::tweens()
            .rotate(*card, glm::vec3(0.0f, a, a), 0.5f)
            .SetEase(era::Ease::Linear)
            .SetLoops(-1, era::LoopType::Yoyo);
    }
    endingFill->SetFillAmount(0.0f);
    endingBarOf(*endingFill).SetActive(true);
    PlayerController& runner = *PlayerController::instance;
    const int grades[3] = {runner.topGrade, runner.middleGrade, runner.bottomGrade};
    for (int i = 0; i < 3; ++i) {
        cardLabel(finalGrades.at(i)).SetText(gradeLabel(grades[i], gradeOutOf));
        if (i >= gradeStars.Count() || !gradeStars[i]) continue;
        // Lit stars first, dim ones after: N of the row's stars say the grade.
        era::Transform& row = gradeStars[i]->transform;
        for (int s = 0; s < row.childCount(); ++s) {
            if (era::Image* star = row.child(s).gameObject().GetComponent<era::Image>()) {
                star->color.a = s < grades[i] ? 1.0f : 0.22f;
            }
        }
    }
    // Through the instance, not a captured Ref: a callback of plain values fits
    // std::function's own room, so the grades' frames allocate nothing.
    era::tweens().localMoveX(*finalGrades.at(0), kCardInX, kCardSlide).OnComplete([] {
        UIController::instance->CardArrived(0);
    });
}

// Steps A, B and C: card `card` is in place; add its grade and bring in the next one.
void UIController::CardArrived(int card) {
    PlayerController& runner = *PlayerController::instance;
    const int grade = card == 0 ? runner.topGrade : card == 1 ? runner.middleGrade : runner.bottomGrade;
    sound::Play(sound::kGradeCard);
    // One shimmer for the whole fill, from its first step, when there is anything to fill.
    if (card == 0 && runner.topGrade + runner.middleGrade + runner.bottomGrade > 0) sound::Play(sound::kBarFill);
    era::tweenFill(*endingFill, endingFill->fillAmount() + static_cast<float>(grade) / kGradePoints,
                   kBarFill);
    if (card >= 2) return;
    const int next = card + 1;
    era::tweens().localMoveX(*finalGrades.at(next), kCardInX, kCardSlide).OnComplete([next] {
        UIController::instance->CardArrived(next);
    });
    if (card == 1) Invoke("StopGradesRotation", 1.75f);
}

void UIController::StopGradesRotation() {
    for (Ref<GameObject>& card : finalGrades) {
        era::tweens().kill(*card, false);  // the card keeps its pose of this moment
        card->SetActive(false);
    }
    PlayerController::instance->Ending();
    endingBarOf(*endingFill).SetActive(false);
}

}  // namespace game
