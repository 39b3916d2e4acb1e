// interfaces.h - the services the game needs from the machine it runs on.
//
// Each backend (SQLite and files on the desktop, localStorage and vibration in
// the browser, plain memory in tests and headless runs) implements these. The
// game only ever sees the interfaces, so a new backend needs no change above it.
// The window and its pointer input are engine/window/window.h.
#pragma once

#include "engine/core/sound_names.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace era {

// ---- Preferences store -----------------------------------------------------

// Persistent 32-bit integers under string keys. Every set is durable when it
// returns. A store that cannot be read reports it once (warning) and behaves as
// an empty store; it never throws and never silently destroys the old data.
// A stored value that is not a 32-bit integer reads as the default, with one
// warning per key, and stays as it is until the key is set.
class PreferencesStore {
public:
    // The new value made of the current one, or nullopt to leave the key alone.
    using Change = std::function<std::optional<int32_t>(int32_t current)>;

    virtual ~PreferencesStore() = default;
    virtual int32_t getInt(const std::string& key, int32_t defaultValue) = 0;
    virtual void setInt(const std::string& key, int32_t value) = 0;
    virtual bool hasKey(const std::string& key) = 0;
    // Reads `key` (the default when absent), applies `change` and stores the
    // result as one step that no other writer of the same store comes between.
    // Returns what the key holds afterwards. Stores only one process writes to
    // can keep this plain read-then-set.
    virtual int32_t update(const std::string& key, int32_t defaultValue, const Change& change) {
        int32_t current = getInt(key, defaultValue);
        std::optional<int32_t> next = change(current);
        if (!next) return current;
        setInt(key, *next);
        return *next;
    }
    // getInt for a key whose values below `lowest` can only be damage: such a
    // value reads as `lowest`, with one warning per key (memory_preferences.cpp).
    int32_t getIntAtLeast(const std::string& key, int32_t defaultValue, int32_t lowest);

protected:
    // True the first time `key` is reported as holding an unusable value.
    bool firstReport(const std::string& key) { return reported_.insert(key).second; }

private:
    std::set<std::string, std::less<>> reported_;
};

// ---- Analytics SDK ---------------------------------------------------------

enum class ProgressionStatus : int { Start = 1, Complete = 2, Fail = 3 };

struct AnalyticsEvent {
    enum class Kind : uint8_t { Progression, Design } kind = Kind::Progression;
    ProgressionStatus status = ProgressionStatus::Start;
    std::string id;                 // progression id, or the design event's name
    std::optional<int32_t> score;   // progression with a score
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void initialize() = 0;  // idempotent
    virtual bool initialized() const = 0;
    virtual void progression(ProgressionStatus status, const std::string& id) = 0;
    virtual void progression(ProgressionStatus status, const std::string& id, int32_t score) = 0;
    virtual void design(const std::string& name) = 0;
};

// ---- Haptics ---------------------------------------------------------------

enum class HapticPattern : uint8_t { Success, Failure };

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void play(HapticPattern pattern) = 0;
};

// ---- Audio -----------------------------------------------------------------

// Effects and music. Names are the files' names: a cue is one of the effects of
// audio/sfx, a music name one of the loops of audio/music (audio.h lists both).
// Nothing here may fail loudly: a backend without a device, or with a file it
// cannot read, warns once and plays on without that sound.
class Audio : public CuePlayer {
public:
    virtual ~Audio() = default;
    // A one-shot effect, at once and in real time (slow motion does not pitch it).
    void playCue(std::string_view cue) override = 0;
    // Starts the loop `music`, cross-fading from the one playing; the loop
    // already playing goes on untouched. An empty name fades the music out.
    virtual void playMusic(std::string_view music) = 0;
    // The player's switches. Effects off: cues are not played at all. Music
    // off: the music fades out; on again, the loop last asked for comes back.
    virtual void setEffectsOn(bool on) = 0;
    virtual void setMusicOn(bool on) = 0;
    virtual void setEffectsVolume(float gain) = 0;  // 0..1
    virtual void setMusicVolume(float gain) = 0;    // 0..1
    virtual void setMuted(bool muted) = 0;
    // While paused nothing is heard and nothing advances; resuming goes on where it was.
    virtual void setPaused(bool paused) = 0;
    // Once before every frame, with that frame's number, its real delta and
    // the clock's time scale: streaming, fades, and the music's pitch, which
    // follows the time scale smoothly.
    virtual void frame(uint64_t frameNumber, double realDelta, float timeScale) = 0;
};

}  // namespace era
