// game_preferences.h - everything the game keeps on the device, over the engine's store.
//
// Static operations only; every call goes straight to the preferences store,
// so a value written anywhere is seen at once everywhere and survives reloads
// and restarts.
#pragma once

#include <string>

namespace game {

class GamePreferences {
public:
    static const std::string level;       // "level": 0-based level index reached
    static const std::string levelRetry;  // "retrylevel": template drawn beyond the authored list
    static const std::string vibration;   // "vibration": 1 on, 0 off
    static const std::string sound;       // "sound": 1 on, 0 off (effects)
    static const std::string music;       // "music": 1 on, 0 off
    static const std::string coins;       // "coins": coin balance
    static const std::string
        choiceLearned;  // "choicelearned": 1 once a first right choice was made

    // A stored index below 0 reads as 0 (with one warning).
    static int GetLevel();
    static void SetLevel(int Level);
    // Stores GetLevel() + 1 as one step of the store (never past the largest int)
    // and returns it: SetLevel(GetLevel() + 1) without losing a win to another
    // instance writing in between.
    static int AdvanceLevel();
    static int GetLevelRetry();
    static void SetLevelRetry(int Level);
    static bool IsVibrationOn();
    static void SetVibration(bool Vibration);
    static bool IsSoundOn();
    static void SetSounds(bool Sound);
    static bool IsMusicOn();
    static void SetMusic(bool Music);
    // The first level's pointing hand stops for good once this is on.
    static bool IsChoiceLearned();
    static void SetChoiceLearned();
    static int GetGameCoins();
    static void AddGameCoins(int Coins);
    // Refuses silently when the balance is smaller than the amount.
    static void SubtractGameCoins(int Coins);
};

}  // namespace game
