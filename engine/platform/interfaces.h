// interfaces.h - the services the engine needs from the machine it runs on.
//
// Each backend (SDL2 + OpenGL ES on the desktop, html5 + WebGL in the browser,
// plain memory in tests and headless runs) implements these. The engine and the
// game only ever see the interfaces, so a new backend needs no change above it.
#pragma once

#include "engine/render/render_frame.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace era {

// ---- Window and input ------------------------------------------------------

// One pointer event, already mapped into canvas units (1080 x 1920 portrait
// reference canvas, origin at the centre, y up). `finger` is 0 for the mouse and
// for the first touch; later simultaneous touches get 1, 2, ...
struct PointerEvent {
    enum class Kind : uint8_t { Down, Up, Move } kind = Kind::Down;
    glm::vec2 canvas{0.0f};
    int finger = 0;
};

struct WindowEvents {
    std::vector<PointerEvent> pointer;
    bool quit = false;      // window closed, Escape pressed
    bool visible = true;    // false while minimised or hidden: the game does not advance
    bool focused = true;    // false while another window has the focus: the game pauses too
};

class Window {
public:
    virtual ~Window() = default;
    // Drains the platform's queue. Called once per frame.
    virtual void poll(WindowEvents& out) = 0;
    // Draws one frame and presents it.
    virtual void present(const RenderFrame& frame) = 0;
    // Writes the last presented frame as a PNG. Returns false with a reason on failure.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // Seconds since an arbitrary start, monotonic.
    virtual double now() const = 0;
    // Sleeps until `seconds` of now() (no busy loop).
    virtual void sleepUntil(double seconds) = 0;
};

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
class Audio {
public:
    virtual ~Audio() = default;
    // A one-shot effect, at once and in real time (slow motion does not pitch it).
    virtual void playCue(std::string_view cue) = 0;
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
