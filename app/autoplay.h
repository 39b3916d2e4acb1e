// autoplay.h - a bot that plays through the real pointer path.
//
// Each frame it looks at the scene as a player would and, when it decides to
// tap, returns pointer events at canvas positions: the first tap to start the
// run, one button per opened clothing panel (chosen by the policy), and the
// result panel's control. It never calls game code directly, so a bot run
// exercises the same input, hit testing and click path as a person.
#pragma once

#include "engine/core/input.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace era {
class Engine;
class GameObject;
}  // namespace era

namespace app {

struct LevelResult {
    int levelIndex = 0;          // the stored level index when the result showed
    std::string levelName;
    int year = 0;
    std::vector<int> chosenYears;  // one per checkpoint tapped, in order
    int grades[3] = {0, 0, 0};
    int percentage = 0;
    bool won = false;
};

class Autoplay {
public:
    // policy: none | right | wrong | random | pattern of r/w/n; next: reload | advance.
    Autoplay(std::string policy, std::string next, uint64_t seed);

    // Pointer events for this frame (the caller feeds them to Engine::frame).
    void step(era::Engine& engine, std::vector<era::PointerEvent>& out);

    // A bot of set accuracy (the balance tool's): at each checkpoint it lets the
    // timer run out with chance `miss`, else it taps the right year with chance `right`.
    void setChance(double right, double miss) {
        policy_ = "chance";
        chanceRight_ = right;
        chanceMiss_ = miss;
    }

    const std::vector<LevelResult>& results() const { return results_; }
    bool idle() const { return policy_ == "none"; }

private:
    enum class Phase { Menu, Running, Result };
    void tap(std::vector<era::PointerEvent>& out, glm::vec2 at);
    bool choosesRight(int checkpoint);
    era::GameObject* activePanel() const;
    void onResult(bool won);
    bool tapControl(era::Engine& engine, const char* method, std::vector<era::PointerEvent>& out);

    std::string policy_;
    std::string next_;
    std::mt19937_64 rng_;
    Phase phase_ = Phase::Menu;
    double waitUntil_ = 0.0;     // real seconds
    const void* lastPanel_ = nullptr;
    uint32_t lastPanelGeneration_ = 0;
    double panelSeenAt_ = -1.0;
    int checkpoint_ = 0;
    bool releasePending_ = false;
    glm::vec2 releaseAt_{0.0f};
    LevelResult current_;
    std::vector<LevelResult> results_;
    uint64_t resultSceneLoads_ = 0;
    double chanceRight_ = 1.0;
    double chanceMiss_ = 0.0;
};

}  // namespace app
