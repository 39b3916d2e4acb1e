// sound.h - what the game plays: its cues, and the current level's music.
//
// The player's switches live in the preferences (GamePreferences); the audio
// service is told them whenever they may have changed, so it plays no effect
// while Sound is off and fades the music out while Music is off.
#pragma once

#include <string_view>

namespace game::sound {

// The cue names the game's code plays (buttons name theirs in the scene).
inline constexpr std::string_view kTap = "tap";
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kRight = "right";
inline constexpr std::string_view kWrong = "wrong";
inline constexpr std::string_view kSlowmoIn = "slowmo_in";
inline constexpr std::string_view kSlowmoOut = "slowmo_out";
inline constexpr std::string_view kTimerTick = "timer_tick";
inline constexpr std::string_view kGradeCard = "grade_card";
inline constexpr std::string_view kBarFill = "bar_fill";
inline constexpr std::string_view kHeart = "heart";
inline constexpr std::string_view kWin = "win";
inline constexpr std::string_view kLoss = "loss";
inline constexpr std::string_view kKick = "kick";

void Play(std::string_view cue);
// Hands the stored Sound and Music switches to the audio service.
void ApplySwitches();
// The music of the level that is current now (LevelGenerator.thisLevel).
void PlayLevelMusic();

}  // namespace game::sound
