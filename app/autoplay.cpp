/*
 * Plays the game by itself: once per frame it reads the scene's state and adds at most one pointer
 * event. A phase machine moves from the menu through the running level to the result panel, then
 * back to the menu after a scene reload or straight to running when the level advances in place.
 * Each tap spans two calls, the press in one and the release in the next. Results gather in one
 * record, which is stored when a win or restart panel appears.
 */
#include "app/autoplay.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/flow/game_preferences.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"

namespace app {

namespace {

// Long enough that a person would have looked at the icons; well inside a choice.
constexpr double kLookAtPanelSeconds = 0.6;
constexpr double kLookAtResultSeconds = 1.5;

// Null when the generator, its level or the LevelInfo component is absent, so callers must check
// before reading the year.
const game::LevelInfo* currentLevel() {
    auto* gen = game::LevelGenerator::instance.get();
    if (!gen) return nullptr;
    auto* level = gen->thisLevel.get();
    return level ? level->GetComponent<game::LevelInfo>() : nullptr;
}

bool visible(const era::GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

// The same seed and policy give the same sequence of random draws.
Autoplay::Autoplay(std::string policy, std::string next, uint64_t seed)
    : policy_(std::move(policy)), next_(std::move(next)), rng_(seed ^ 0xa5a5a5a5ull) {}

void Autoplay::tap(std::vector<era::PointerEvent>& out, glm::vec2 at) {
    out.push_back({era::PointerEvent::Kind::Down, at, 0});
    releasePending_ = true;  // released on the next frame, as a finger would
    releaseAt_ = at;
}

// A pattern's last letter repeats: with "rw", checkpoint 0 is right and every later one wrong.
// Letters other than 'r' count as wrong here; step() handles 'n' before calling.
bool Autoplay::choosesRight(int checkpoint) {
    if (policy_ == "right") return true;
    if (policy_ == "wrong") return false;
    if (policy_ == "random") return std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
    if (policy_ == "chance") return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < chanceRight_;
    char c = checkpoint < static_cast<int>(policy_.size()) ? policy_[static_cast<size_t>(checkpoint)]
                                                           : policy_.back();
    return c == 'r';
}

era::GameObject* Autoplay::activePanel() const {
    auto* gen = game::LevelGenerator::instance.get();
    if (!gen) return nullptr;
    for (const auto& panel : gen->panels) {
        if (visible(panel.get())) return panel.get();
    }
    return nullptr;
}

// Finds the button by the method its click calls, passing over inactive or non-interactable ones.
// False means no event was added, which lets step() try another control.
bool Autoplay::tapControl(era::Engine& engine, const char* method,
                          std::vector<era::PointerEvent>& out) {
    auto* ui = engine.findSystem<era::UISystem>();
    if (!ui) return false;
    for (era::Button* b : ui->buttons) {
        if (!b->owner() || !b->owner()->activeInHierarchy() || !b->interactable) continue;
        for (const auto& call : b->onClick) {
            if (call.method == method) {
                tap(out, era::UISystem::canvasPosition(b->gameObject()));
                return true;
            }
        }
    }
    return false;
}

// The chosen years were already added by step() during the run. Resetting the record afterwards
// keeps them out of the next level's result.
void Autoplay::onResult(bool won) {
    auto* player = game::PlayerController::instance.get();
    const game::LevelInfo* level = currentLevel();
    current_.levelIndex = game::GamePreferences::GetLevel();
    if (level) {
        current_.levelName = level->levelName;
        current_.year = level->levelClothe->_year;
    }
    if (player) {
        current_.grades[0] = player->topGrade;
        current_.grades[1] = player->middleGrade;
        current_.grades[2] = player->bottomGrade;
        current_.percentage = game::PlayerController::Percentage(player->winCounter);
    }
    current_.won = won;
    results_.push_back(current_);
    current_ = LevelResult{};
}

void Autoplay::step(era::Engine& engine, std::vector<era::PointerEvent>& out) {
    // The release takes a whole step and comes before every other check, so a press is followed by
    // its release even if the phase has changed.
    if (releasePending_) {
        out.push_back({era::PointerEvent::Kind::Up, releaseAt_, 0});
        releasePending_ = false;
        return;
    }
    if (policy_ == "none") return;
    const double now = engine.time.unscaledTime;
    auto* ui = game::UIController::instance.get();
    if (!ui) return;

    // A scene reload brings a fresh menu.
    if (phase_ == Phase::Result && engine.sceneLoads() != resultSceneLoads_) {
        phase_ = Phase::Menu;
        waitUntil_ = now + 0.3;
    }

    switch (phase_) {
        case Phase::Menu:
            if (now < waitUntil_ || !ui->isFirstTap) {
                // When the first tap has already happened, the run is under way and no tap is
                // needed.
                if (!ui->isFirstTap) phase_ = Phase::Running;
                return;
            }
            // The first tap anywhere starts the run; aim at the empty middle of the screen.
            tap(out, {0.0f, 200.0f});
            checkpoint_ = 0;
            lastPanel_ = nullptr;
            phase_ = Phase::Running;
            return;

        case Phase::Running: {
            if (visible(ui->winPanel.get()) || visible(ui->restartPanel.get())) {
                bool won = visible(ui->winPanel.get());
                onResult(won);
                phase_ = Phase::Result;
                resultSceneLoads_ = engine.sceneLoads();
                waitUntil_ = now + kLookAtResultSeconds;
                return;
            }
            era::GameObject* panel = activePanel();
            if (!panel) return;
            // The generation is compared along with the pointer, so a new object at the same
            // address is not taken for the panel already handled.
            if (panel == lastPanel_ && panel->generation() == lastPanelGeneration_) return;
            // A negative time means no panel is being timed. A panel first seen at 10.0 s is acted
            // on in the first step at 10.6 s or later.
            if (panelSeenAt_ < 0.0) {
                panelSeenAt_ = now;
                return;
            }
            if (now - panelSeenAt_ < kLookAtPanelSeconds) return;
            panelSeenAt_ = -1.0;
            // Marked as handled before the choice, so a panel left untapped is not considered
            // again on the next frame.
            lastPanel_ = panel;
            lastPanelGeneration_ = panel->generation();
            int cp = checkpoint_++;
            char letter = policy_.size() > 0 && policy_ != "right" && policy_ != "wrong" &&
                                  policy_ != "random" && policy_ != "chance"
                              ? (cp < static_cast<int>(policy_.size())
                                     ? policy_[static_cast<size_t>(cp)]
                                     : policy_.back())
                              : 'x';
            // The miss is drawn before the choice. With miss 0.1 and right 0.8, 10% go untapped,
            // 72% aim right (0.9 x 0.8) and 18% wrong.
            if (policy_ == "chance" && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < chanceMiss_) {
                letter = 'n';
            }
            if (letter == 'n') return;  // this checkpoint is left untapped
            const game::LevelInfo* level = currentLevel();
            if (!level) return;
            const int year = level->levelClothe->_year;
            const bool right = choosesRight(cp);
            std::vector<const game::ButtonEvent*> candidates;
            for (int i = 1; i < panel->transform.childCount(); ++i) {
                auto* be = panel->transform.child(i).gameObject().GetComponent<game::ButtonEvent>();
                if (!be || !visible(be->owner())) continue;
                // Keeps matching years when aiming right and the others when aiming wrong.
                if ((be->year == year) == right) candidates.push_back(be);
            }
            if (candidates.empty()) return;
            std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
            // A right choice takes the first match without a random draw; a wrong one is picked
            // evenly among the candidates.
            const game::ButtonEvent* chosen = candidates[right ? 0 : pick(rng_)];
            current_.chosenYears.push_back(chosen->year);
            tap(out, era::UISystem::canvasPosition(chosen->gameObject()));
            return;
        }

        case Phase::Result: {
            if (now < waitUntil_) return;
            bool won = visible(ui->winPanel.get());
            bool lost = visible(ui->restartPanel.get());
            if (!won && !lost) {
                // Advanced in place: the next level runs without a menu.
                if (!visible(ui->winPanel.get())) {
                    phase_ = Phase::Running;
                    checkpoint_ = 0;
                    // Forgotten so that the next level may reuse the same panel object.
                    lastPanel_ = nullptr;
                }
                return;
            }
            const char* method = lost ? "RestartLevel" : (next_ == "advance" ? "NextLevelUpdateUI" : "NextLevel");
            // If no usable button advances in place, a won level falls back to the ordinary
            // next-level control.
            if (!tapControl(engine, method, out) && won && next_ == "advance") {
                tapControl(engine, "NextLevel", out);
            }
            waitUntil_ = now + 1.0;  // one tap per look
            return;
        }
    }
}

}  // namespace app
