// final_grades.cpp - the final grades sequence: three swinging cards slide in one after
// another, each adding its slot grade to the ending bar, then the win or loss decision.
#include "game/presentation/ui_controller.h"

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/flow/sound.h"
#include "game/presentation/ui_helpers.h"
#include "game/runner/player_controller.h"

#include <string>

namespace game {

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

// Started by the grade camera's arrival.
void UIController::SetFinalGradesUI() {
    for (Ref<GameObject>& card : finalGrades) {
        card->SetActive(true);
        const float a = static_cast<float>(era::random().Range(25, 45));
        era::tweens()
            .rotate(*card, glm::vec3(0.0f, a, a), 0.5f)
            .SetEase(era::Ease::Linear)
            .SetLoops(-1, era::LoopType::Yoyo);
    }
    endingFill->SetFillAmount(0.0f);
    endingBarOf(*endingFill).SetActive(true);
    PlayerController& runner = *PlayerController::instance;
    cardLabel(finalGrades.at(0)).SetText(std::to_string(runner.topGrade));
    cardLabel(finalGrades.at(1)).SetText(std::to_string(runner.middleGrade));
    cardLabel(finalGrades.at(2)).SetText(std::to_string(runner.bottomGrade));
    Ref<UIController> self(this);
    era::tweens().localMoveX(*finalGrades.at(0), kCardInX, kCardSlide).OnComplete([self] {
        self->CardArrived(0);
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
    Ref<UIController> self(this);
    const int next = card + 1;
    era::tweens().localMoveX(*finalGrades.at(next), kCardInX, kCardSlide).OnComplete([self, next] {
        self->CardArrived(next);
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
