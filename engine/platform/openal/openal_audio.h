// openal_audio.h - effects and streamed music through OpenAL.
//
// The desktop's sound, on OpenAL Soft (the browser has its own backend on Web
// Audio, platform/web/web_audio.h). Effects are decoded when the backend is made
// (or later, on request) and play on a small pool of sources; music plays on two voices, so one can
// fade out while the next fades in, each fed a few small blocks at a time
// from a VorbisStream. Every buffer is made up front: a frame allocates nothing.
//
// Whatever goes wrong (no device, a device unplugged, a file missing or
// broken) gives one warning and the game plays on without that sound; the
// trace and the record (RecordingAudio) go on as if it played.
#pragma once

#include "engine/platform/audio.h"
#include "engine/platform/vorbis.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace era {

class OpenAlAudio : public RecordingAudio {
public:
    // `assetsDir` holds audio/sfx and audio/music. With `decodeEffectsNow`
    // false the effects wait for loadEffects(), or for the first cue.
    explicit OpenAlAudio(const std::string& assetsDir, bool decodeEffectsNow = true);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    // False when there is no device, or it went away: nothing is heard.
    bool live() const { return device_ != nullptr && !lost_; }

    // Decodes the effects, if not yet done.
    void loadEffects();

    // Music bytes arriving (called at once when the file is read).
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
    static constexpr int kBlockFrames = 4096;   // ~93 ms at 44.1 kHz
    static constexpr int kBlocksQueued = 6;     // ~0.56 s ahead: a slow frame does not gap
    static constexpr int kEffectSources = 8;

    struct Voice {
        unsigned source = 0;
        std::array<unsigned, kBlocksQueued> buffers{};
        VorbisStream stream;
        int music = -1;      // the loop it plays, -1 idle
        float fade = 0.0f;   // 0..1, the cross-fade's share of the music gain
        float fadeStep = 0.0f;  // per second: + fading in, - fading out
        bool primed = false;
    };

    void warnOnce(bool& flag, const std::string& message);
    void decodeEffects();
    void requestMusic(int index);
    void startVoice(int index, std::vector<uint8_t> bytes);
    void feed(Voice& voice);
    void checkDevice();

    struct Effect {
        unsigned buffer = 0;
    };

    std::string effectsDir_;
    bool effectsLoaded_ = false;
    std::string musicDir_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    bool lost_ = false;
    bool warnedLost_ = false;
    bool warnedAl_ = false;
    std::array<Effect, kCueNames.size()> effects_{};
    std::array<unsigned, kEffectSources> effectSources_{};
    int nextEffectSource_ = 0;
    std::array<Voice, 2> voices_;
    std::array<bool, kMusicNames.size()> warnedMusic_{};
    int wanted_ = -1;  // the loop to start when its file arrives
    std::vector<int16_t> block_;  // one block of samples, reused for every refill
};

}  // namespace era
