/*
 * Forwards cues and the stored switches to the audio service, and picks the music from the
 * LevelInfo on the level in place.
 */
#include "game/flow/sound.h"

#include "engine/core/engine.h"
#include "engine/platform/interfaces.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"

namespace game::sound {

void Play(std::string_view cue) { era::engine().service<era::Audio>().playCue(cue); }

void ApplySwitches() {
    era::Audio& audio = era::engine().service<era::Audio>();
    audio.setEffectsOn(GamePreferences::IsSoundOn());
    audio.setMusicOn(GamePreferences::IsMusicOn());
}

void PlayLevelMusic() {
    LevelGenerator* generator = LevelGenerator::instance.get();
    // With no level placed this does nothing, so GameManager::Start calls it only after
    // GenerateLevel has set thisLevel.
    if (!generator || !generator->thisLevel) return;
    const LevelInfo* info = generator->thisLevel->GetComponent<LevelInfo>();
    if (info) era::engine().service<era::Audio>().playMusic(info->music.name);
}

}  // namespace game::sound
