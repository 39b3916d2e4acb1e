// web_audio.h - effects and streamed music through the browser's Web Audio.
//
// The browser build's sound, in place of an OpenAL emulation: one AudioContext,
// a master gain (the mix's headroom, or 0 when muted), one gain for the
// effects and one per music voice. Effects are decoded (by our Vorbis decoder,
// as on the desktop) after the first frame or at the first cue, and each cue
// starts a buffer source on them; at most kEffectVoices play at once, the
// oldest stopped for a new one. Music plays on two voices, so one can fade out
// while the next fades in; each is decoded a block at a time and the blocks
// are scheduled back to back on the context's clock, about half a second
// ahead, at the music's pitch (a change of pitch reschedules what is queued).
// Pausing suspends the context. A frame allocates nothing on the heap: the
// blocks go to JavaScript through one reused buffer.
//
// Whatever goes wrong (no Web Audio, a file missing or broken) gives one
// warning and the game plays on without that sound; the trace and the record
// (RecordingAudio) go on as if it played.
#pragma once

#include "engine/platform/audio.h"
#include "engine/platform/vorbis.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace era {

class WebAudio : public RecordingAudio {
public:
    // `assetsDir` holds audio/sfx; each era's music is fetched from
    // `musicUrl`/<name>.ogg when it is first asked for. With `decodeEffectsNow`
    // false the effects wait for loadEffects(), or for the first cue.
    explicit WebAudio(const std::string& assetsDir, const std::string& musicUrl = "assets/audio/music",
                      bool decodeEffectsNow = true);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    // False when the browser has no Web Audio: nothing is heard.
    bool live() const { return live_; }

    // Decodes the effects, if not yet done.
    void loadEffects();

    // Music bytes arriving from the fetch, or the fetch failing.
    void musicArrived(int index, std::vector<uint8_t> bytes);
    void musicFailed(int index);

protected:
    void onCue(int index) override;
    void onMusic(int index) override;
    void onGains() override;
    void onMuted() override;
    void onPaused() override;
    void onFrame(float realDelta) override;

private:
    static constexpr int kBlockFrames = 4096;     // ~93 ms at 44.1 kHz
    static constexpr double kAheadSeconds = 0.5;  // queued ahead: a slow frame does not gap

    struct Voice {
        VorbisStream stream;
        int music = -1;         // the loop it plays, -1 idle
        float fade = 0.0f;      // 0..1, the cross-fade's share of the music gain
        float fadeStep = 0.0f;  // per second: + fading in, - fading out
        float pitchSent = 1.0f; // the pitch its blocks are scheduled at
    };

    void warnOnce(bool& flag, const std::string& message);
    void requestMusic(int index);
    void startVoice(int index, std::vector<uint8_t> bytes);
    void feed(int voice);
    void stopVoice(int voice);

    std::string effectsDir_;
    std::string musicUrl_;
    bool live_ = false;
    bool effectsLoaded_ = false;
    std::array<Voice, 2> voices_;
    std::array<bool, kMusicNames.size()> warnedMusic_{};
    std::array<bool, kMusicNames.size()> fetching_{};
    int wanted_ = -1;             // the loop to start when its file arrives
    std::vector<int16_t> block_;  // one block of samples, reused for every refill
    std::shared_ptr<WebAudio*> self_;  // lets a late fetch see the backend is gone
};

}  // namespace era
