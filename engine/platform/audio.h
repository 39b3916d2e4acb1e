// audio.h - the silent audio backend, which records what would have played.
//
// RecordingAudio is the audio of headless runs and tests: nothing is heard,
// but every cue played and every change of music is written to the trace
// (`ev "sound"`, with `cue` or `music`) and kept in a record a test can read.
// It also keeps the rules every backend shares (names, switches, which loop
// plays, the pitch): a device backend derives from it and only makes the
// sound, in the hooks, so the trace reads the same with or without a device.
#pragma once

#include "engine/core/sound_names.h"
#include "engine/platform/interfaces.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace era {

class RecordingAudio : public Audio {
public:
    struct Heard {
        enum class Kind : uint8_t { Cue, Music } kind = Kind::Cue;
        int index = -1;      // into kCueNames or kMusicNames; -1: the music stopped
        uint64_t frame = 0;  // the frame it started in
        std::string_view name() const;
    };

    RecordingAudio();

    void playCue(std::string_view cue) final;
    void playMusic(std::string_view music) final;
    void setEffectsOn(bool on) final { effectsOn_ = on; }
    void setMusicOn(bool on) final;
    void setEffectsVolume(float gain) final;
    void setMusicVolume(float gain) final;
    void setMuted(bool muted) final;
    void setPaused(bool paused) final;
    void frame(uint64_t frameNumber, double realDelta, float timeScale) final;

    // Everything started, in order. Kept without allocating up to a generous
    // length, then the oldest half is dropped: a record is for tests, not a log.
    const std::vector<Heard>& heard() const { return heard_; }
    void clearHeard() { heard_.clear(); }

    bool effectsOn() const { return effectsOn_; }
    bool musicOn() const { return musicOn_; }
    float effectsVolume() const { return effectsVolume_; }
    float musicVolume() const { return musicVolume_; }
    bool muted() const { return muted_; }
    bool paused() const { return paused_; }
    // The loop playing (or fading in), -1 for none.
    int music() const { return music_; }
    // The music's pitch now: it approaches pitchFor(time scale) smoothly.
    float musicPitch() const { return pitch_; }
    // The pitch a steady time scale leads to.
    static float pitchFor(float timeScale);

protected:
    // What every device backend mixes with: a loop fades in and out over this long,
    static constexpr float kCrossFadeSeconds = 1.0f;
    // and the mix is turned down by this: every file peaks near full scale on its
    // own, and music with a few effects at once needs headroom, or it clips.
    static constexpr float kMixGain = 0.5f;

    // What a device backend does; each is called after the record and the trace.
    virtual void onCue(int /*index*/) {}
    virtual void onMusic(int /*index, -1: fade out*/) {}
    virtual void onGains() {}
    virtual void onMuted() {}
    virtual void onPaused() {}
    virtual void onFrame(float /*realDelta*/) {}
    uint64_t frameNumber() const { return frame_; }

private:
    void record(Heard::Kind kind, int index);
    void changeMusic();
    void warnUnknown(std::string_view what, std::string_view name);

    std::vector<Heard> heard_;
    std::vector<std::string> warnedNames_;
    bool effectsOn_ = true;
    bool musicOn_ = true;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    bool muted_ = false;
    bool paused_ = false;
    int wanted_ = -1;  // the loop asked for last, whether the switch lets it play or not
    int music_ = -1;
    float pitch_ = 1.0f;
    uint64_t frame_ = 0;
};

}  // namespace era
