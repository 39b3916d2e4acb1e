// game_preferences.cpp - the stored level, retry template, switches and coins.
#include "game/flow/game_preferences.h"

#include "engine/core/engine.h"
#include "engine/platform/interfaces.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace game {

const std::string GamePreferences::level = "level";
const std::string GamePreferences::levelRetry = "retrylevel";
const std::string GamePreferences::vibration = "vibration";
const std::string GamePreferences::sound = "sound";
const std::string GamePreferences::music = "music";
const std::string GamePreferences::coins = "coins";
const std::string GamePreferences::choiceLearned = "choicelearned";

namespace {
era::PreferencesStore& store() { return era::engine().service<era::PreferencesStore>(); }

// Sums stop at the ends of int instead of wrapping.
int clampToInt(int64_t sum) {
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}
}  // namespace

// A level index below 0 can only come from damage or a hand edit.
int GamePreferences::GetLevel() { return store().getIntAtLeast(level, 0, 0); }
void GamePreferences::SetLevel(int Level) { store().setInt(level, Level); }
int GamePreferences::AdvanceLevel() {
    return store().update(level, 0, [](int32_t stored) -> std::optional<int32_t> {
        return clampToInt(int64_t{std::max(stored, 0)} + 1);
    });
}

int GamePreferences::GetLevelRetry() { return store().getInt(levelRetry, 0); }
void GamePreferences::SetLevelRetry(int Level) { store().setInt(levelRetry, Level); }

// Only exactly 1 is on: any other stored number reads as off.
bool GamePreferences::IsVibrationOn() { return store().getInt(vibration, 1) == 1; }
void GamePreferences::SetVibration(bool Vibration) { store().setInt(vibration, Vibration ? 1 : 0); }

bool GamePreferences::IsSoundOn() { return store().getInt(sound, 1) == 1; }
void GamePreferences::SetSounds(bool Sound) { store().setInt(sound, Sound ? 1 : 0); }

bool GamePreferences::IsMusicOn() { return store().getInt(music, 1) == 1; }
void GamePreferences::SetMusic(bool Music) { store().setInt(music, Music ? 1 : 0); }

bool GamePreferences::IsChoiceLearned() {
    return store().getInt(choiceLearned, 0) == 1;
}
void GamePreferences::SetChoiceLearned() {
    store().setInt(choiceLearned, 1);
}

int GamePreferences::GetGameCoins() { return store().getInt(coins, 0); }
// Read and write are one step of the store, so two instances never lose coins.
void GamePreferences::AddGameCoins(int Coins) {
    store().update(coins, 0, [Coins](int32_t balance) -> std::optional<int32_t> {
        return clampToInt(int64_t{balance} + Coins);
    });
}
void GamePreferences::SubtractGameCoins(int Coins) {
    store().update(coins, 0, [Coins](int32_t balance) -> std::optional<int32_t> {
        if (balance < Coins) return std::nullopt;
        return clampToInt(int64_t{balance} - Coins);
    });
}

}  // namespace game
