// sound_names.h - the names of the game's sounds: the files of assets/audio.
//
// Only names: what plays them is the platform's audio service. The scene
// loader checks a scene's sound fields against these lists, so a misspelt cue
// is an error that names it, not a silent button.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace era {

// Effects: audio/sfx/<cue>.ogg.
inline constexpr std::array<std::string_view, 15> kCueNames = {
    "tap",      "click", "right", "wrong", "slowmo_in", "slowmo_out", "timer_tick", "grade_card",
    "bar_fill", "heart", "win",   "loss",  "kick",      "next",       "retry"};
// Music loops: audio/music/<name>.ogg, one per era and one for the custom level.
inline constexpr std::array<std::string_view, 12> kMusicNames = {
    "1920s", "1930s", "1940s", "1950s", "1960s", "1970s",
    "1980s", "1990s", "2000s", "2010s", "2020s", "custom-disco"};

namespace detail {
template <size_t N>
constexpr int indexIn(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}
template <size_t N>
std::string listOf(const std::array<std::string_view, N>& names) {
    std::string out;
    for (std::string_view n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}
}  // namespace detail

// Index into kCueNames / kMusicNames, or -1.
constexpr int cueIndex(std::string_view name) { return detail::indexIn(kCueNames, name); }
constexpr int musicIndex(std::string_view name) { return detail::indexIn(kMusicNames, name); }
// "tap, click, ...": for messages that name what would have been accepted.
inline std::string cueNameList() { return detail::listOf(kCueNames); }
inline std::string musicNameList() { return detail::listOf(kMusicNames); }

// A scene field naming a cue or a music loop (empty: none).
// What plays a named effect; the platform's audio service is one, provided
// under this interface too, so an engine layer (a button's press) can sound
// without knowing audio.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void playCue(std::string_view cue) = 0;
};

struct CueName {
    std::string name;
};
struct MusicName {
    std::string name;
};

}  // namespace era
