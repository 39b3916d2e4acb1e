/*
 * Resolves cue and music names to table indices, keeps the playback state, and calls an on...
 * method when something should be heard or changed. Cues and music changes also go to the trace
 * and to a bounded list stamped with the current frame number. State is updated before the
 * matching on... call. The per-frame step eases the pitch towards a value derived from the time
 * scale.
 */
#include "engine/platform/audio.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <algorithm>
#include <cmath>

namespace era {

namespace {
constexpr size_t kRecordCapacity = 4096;
// Seconds for the pitch to close most of the way (1 - 1/e) to its target.
constexpr float kPitchSmoothing = 0.15f;
}  // namespace

std::string_view RecordingAudio::Heard::name() const {
    // A negative index stands for silence, as recorded when music stops, and must not reach the
    // tables.
    if (index < 0) return {};
    return kind == Kind::Cue ? kCueNames[static_cast<size_t>(index)]
                             : kMusicNames[static_cast<size_t>(index)];
}

RecordingAudio::RecordingAudio() { heard_.reserve(kRecordCapacity); }

// Slow motion at 0.4 sounds some eight semitones down: low enough to hear, not a growl.
float RecordingAudio::pitchFor(float timeScale) {
    // Written as a negation so that NaN takes this branch along with zero and negative scales.
    if (!(timeScale > 0.0f)) return 0.5f;
    // The limits take hold at scales of 0.25 and 4, whose roots are 0.5 and 2.
    return std::clamp(std::sqrt(timeScale), 0.5f, 2.0f);
}

void RecordingAudio::warnUnknown(std::string_view what, std::string_view name) {
    // One warning per name, so a bad name requested every frame does not flood the log.
    if (std::find(warnedNames_.begin(), warnedNames_.end(), name) != warnedNames_.end()) return;
    warnedNames_.emplace_back(name);
    log().warning("no " + std::string(what) + " named \"" + std::string(name) + "\"; known: " +
                  (what == "sound" ? cueNameList() : musicNameList()));
}

void RecordingAudio::record(Heard::Kind kind, int index) {
    // Discards the older half when full, so the push below never reallocates.
    if (heard_.size() == heard_.capacity()) {
        heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(heard_.size() / 2));
    }
    heard_.push_back(Heard{kind, index, frame_});
}

void RecordingAudio::playCue(std::string_view cue) {
    const int index = cueIndex(cue);
    if (index < 0) {
        warnUnknown("sound", cue);
        return;
    }
    // Checked after the lookup, so a misspelt cue is reported even with effects off.
    if (!effectsOn_) return;
    if (trace().on()) trace().event("sound").str("cue", cue);
    record(Heard::Kind::Cue, index);
    onCue(index);
}

void RecordingAudio::playMusic(std::string_view music) {
    // An empty name asks for silence (-1); an unknown one returns below and leaves the current
    // music alone.
    const int index = music.empty() ? -1 : musicIndex(music);
    if (!music.empty() && index < 0) {
        warnUnknown("music", music);
        return;
    }
    wanted_ = index;
    changeMusic();
}

void RecordingAudio::setMusicOn(bool on) {
    musicOn_ = on;
    changeMusic();
}

// wanted_ survives switching music off, so switching it on again brings back the last request.
// Asking for what is already playing does nothing.
void RecordingAudio::changeMusic() {
    const int target = musicOn_ ? wanted_ : -1;
    if (target == music_) return;
    music_ = target;
    if (trace().on()) {
        trace().event("sound").str("music", target < 0 ? std::string_view{}
                                                       : kMusicNames[static_cast<size_t>(target)]);
    }
    record(Heard::Kind::Music, target);
    onMusic(target);
}

void RecordingAudio::setEffectsVolume(float gain) {
    effectsVolume_ = std::clamp(gain, 0.0f, 1.0f);
    onGains();
}
void RecordingAudio::setMusicVolume(float gain) {
    musicVolume_ = std::clamp(gain, 0.0f, 1.0f);
    onGains();
}
void RecordingAudio::setMuted(bool muted) {
    muted_ = muted;
    onMuted();
}
void RecordingAudio::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    onPaused();
}

void RecordingAudio::frame(uint64_t frameNumber, double realDelta, float timeScale) {
    // Stored before the pause check, so sounds recorded while paused still carry the right frame.
    frame_ = frameNumber;
    if (paused_) return;
    const float target = pitchFor(timeScale);
    // Caps a long stall at a third of a second.
    const float dt = static_cast<float>(std::clamp(realDelta, 0.0, 1.0 / 3.0));
    // Exponential easing gives the same curve at any frame rate: from 1.0 towards 0.5, a 0.15 s
    // step lands near 0.68.
    pitch_ += (target - pitch_) * (1.0f - std::exp(-dt / kPitchSmoothing));
    if (std::fabs(target - pitch_) < 1e-3f) pitch_ = target;
    onFrame(dt);
}

}  // namespace era
