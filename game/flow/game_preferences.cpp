// game_preferences.cpp - the stored level, retry template, switches and coins.
#include "game/flow/game_preferences.h"

#include "engine/core/engine.h"

namespace game {

const std::string GamePreferences::level = "level";
const std::string GamePreferences::levelRetry = "retrylevel";
const std::string GamePreferences::vibration = "vibration";
const std::string GamePreferences::sound = "sound";
const std::string GamePreferences::coins = "coins";

namespace {
era::PreferencesStore& store() { return era::engine().prefs(); }
}  // namespace

int GamePreferences::GetLevel() { return store().getInt(level, 0); }
void GamePreferences::SetLevel(int Level) { store().setInt(level, Level); }

int GamePreferences::GetLevelRetry() { return store().getInt(levelRetry, 0); }
void GamePreferences::SetLevelRetry(int Level) { store().setInt(levelRetry, Level); }

// Only exactly 1 is on: any other stored number reads as off.
bool GamePreferences::IsVibrationOn() { return store().getInt(vibration, 1) == 1; }
void GamePreferences::SetVibration(bool Vibration) { store().setInt(vibration, Vibration ? 1 : 0); }

bool GamePreferences::IsSoundOn() { return store().getInt(sound, 1) == 1; }
void GamePreferences::SetSounds(bool Sound) { store().setInt(sound, Sound ? 1 : 0); }

int GamePreferences::GetGameCoins() { return store().getInt(coins, 0); }
void GamePreferences::AddGameCoins(int Coins) { store().setInt(coins, GetGameCoins() + Coins); }
void GamePreferences::SubtractGameCoins(int Coins) {
    if (GetGameCoins() >= Coins) store().setInt(coins, GetGameCoins() - Coins);
}

}  // namespace game
