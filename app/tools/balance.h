// balance.h - `era-runway balance`: every level played many times by bots of set
// accuracy, in worker processes, and what came of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct BotSpec {
    std::string name;     // random | pNN | late | lateNN
    bool random = false;  // the --autoplay random player
    double right = 1.0;   // chance of the right year at a checkpoint it taps
    double miss = 0.0;    // chance of letting a checkpoint's timer run out
};
// False if `name` is no bot.
bool parseBot(const std::string& name, BotSpec& out);

// One run: a level played from its start until the first win or kMaxAttempts.
struct RunOutcome {
    uint32_t task = 0;
    uint8_t won = 0;          // the first attempt won
    uint8_t played = 0;       // the level was reached and a result seen
    uint8_t wrongLevel = 0;   // a result showed for another level than the one asked
    int8_t grades[3] = {0, 0, 0};
    int16_t percentage = 0;
    int16_t retries = -1;     // losses before the first win; -1 if none within the attempts
    float seconds = 0.0f;     // game time of the first attempt, scene start to result
};
constexpr int kMaxAttempts = 10;

// Plays level `level` (0-based index in the scene's list) once with `bot`.
RunOutcome playBalanceRun(const std::string& scene, int level, const BotSpec& bot, uint64_t seed,
                          const std::string& contentRoot = {});

// The 95 % Wilson score interval of `wins` in `runs`.
void wilsonInterval(int wins, int runs, double& low, double& high);

int runBalanceCommand(int argc, char** argv);

}  // namespace app
