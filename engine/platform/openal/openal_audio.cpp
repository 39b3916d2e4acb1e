/*
 * Plays short effects and looping music through OpenAL, and keeps quiet without failing when there
 * is no device. Effects are decoded whole, one buffer per cue, and played on a shared pool of
 * sources. Music is streamed: each voice owns a source and a queue of buffers, which onFrame()
 * refills through feed(), with block_ as the scratch space for decoded samples. A change of track
 * sets the active voices fading out, then goes through requestMusic() and musicArrived() to
 * startVoice(), and onFrame() moves both fades. Negative values of a voice's music mark it as
 * free.
 */
#include "engine/platform/openal/openal_audio.h"

#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>

#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313  // ALC_EXT_disconnect
#endif

namespace era {

namespace {

ALCdevice* dev(void* d) { return static_cast<ALCdevice*>(d); }

ALenum formatFor(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

}  // namespace

OpenAlAudio::OpenAlAudio(const std::string& assetsDir, bool decodeEffectsNow)
    : effectsDir_(assetsDir + "/audio/sfx"), musicDir_(assetsDir + "/audio/music") {
    // Room for kBlockFrames frames of two interleaved channels; a mono stream fills only the first
    // half.
    block_.resize(static_cast<size_t>(kBlockFrames) * 2);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        log().warning("no audio device: the game plays on silently");
        if (decodeEffectsNow) loadEffects();  // still says which files are missing or broken
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        log().warning("the audio device would not start: the game plays on silently");
        return;
    }
    // Stored only once the context is current, so the destructor's test of device_ also covers
    // both early returns above.
    device_ = device;
    context_ = context;
    alListenerf(AL_GAIN, kMixGain);
    alGenSources(kEffectSources, effectSources_.data());
    for (Voice& v : voices_) {
        alGenSources(1, &v.source);
        alGenBuffers(kBlocksQueued, v.buffers.data());
        alSourcef(v.source, AL_GAIN, 0.0f);
    }
    // OpenAL keeps the first error until it is asked, so one check covers all the calls above.
    // device_ stays set, which leaves the clean-up to the destructor.
    if (alGetError() != AL_NO_ERROR) {
        log().warning("OpenAL could not make its sources: the game plays on silently");
        lost_ = true;
    }
    if (decodeEffectsNow) loadEffects();
}

OpenAlAudio::~OpenAlAudio() {
    if (!device_) return;
    // Sources go before buffers because OpenAL refuses to delete a buffer that is still attached
    // to a source. The context has to be released before it is destroyed, and destroyed before its
    // device is closed.
    for (unsigned s : effectSources_) alSourceStop(s);
    alDeleteSources(kEffectSources, effectSources_.data());
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        alDeleteBuffers(kBlocksQueued, v.buffers.data());
    }
    for (Effect& e : effects_) {
        if (e.buffer) alDeleteBuffers(1, &e.buffer);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(dev(device_));
}

void OpenAlAudio::warnOnce(bool& flag, const std::string& message) {
    if (flag) return;
    flag = true;
    log().warning(message);
}

void OpenAlAudio::loadEffects() {
    if (effectsLoaded_) return;
    // Set before decoding, so files that fail are not read and reported again at the next cue.
    effectsLoaded_ = true;
    decodeEffects();
}

void OpenAlAudio::decodeEffects() {
    const std::string& dir = effectsDir_;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
    for (size_t i = 0; i < kCueNames.size(); ++i) {
        const std::string path = dir + "/" + std::string(kCueNames[i]) + ".ogg";
        if (!readSoundFile(path, bytes)) {
            log().warning("sound " + path + " is missing: the game plays on without it");
            continue;
        }
        int channels = 0, rate = 0;
        std::string error;
        if (!decodeVorbis(bytes, samples, channels, rate, error)) {
            log().warning("sound " + path + " cannot be played (" + error + "): the game plays on without it");
            continue;
        }
        // Tested after decoding, so missing and broken files are reported even when there is
        // nothing to play them on.
        if (!device_ || lost_) continue;
        alGenBuffers(1, &effects_[i].buffer);
        // OpenAL copies the samples, which lets the next file reuse the same vector.
        alBufferData(effects_[i].buffer, formatFor(channels), samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &effects_[i].buffer);
            effects_[i].buffer = 0;
            log().warning("sound " + path + " was refused by OpenAL: the game plays on without it");
        }
    }
}

void OpenAlAudio::onCue(int index) {
    if (!live() || paused()) return;
    loadEffects();  // a cue before the deferred decoding: decoded now, not lost
    const unsigned buffer = effects_[static_cast<size_t>(index)].buffer;
    // Zero means that this cue has no sound loaded.
    if (!buffer) return;
    // A source that has finished, or else the one started longest ago.
    unsigned source = 0;
    for (unsigned s : effectSources_) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            source = s;
            break;
        }
    }
    if (!source) {
        source = effectSources_[static_cast<size_t>(nextEffectSource_)];
        // Advances only when a playing source is taken over, so a burst of cues goes round the
        // pool and does not keep cutting off the same source.
        nextEffectSource_ = (nextEffectSource_ + 1) % kEffectSources;
    }
    // OpenAL rejects a new AL_BUFFER on a source that is playing or paused, so the stop comes
    // first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_GAIN, effectsVolume());
    alSourcePlay(source);
}

void OpenAlAudio::onMusic(int index) {
    // Recorded before the device test and the request, since musicArrived() drops any track that
    // does not match it.
    wanted_ = index;
    if (!live()) return;  // nothing to play it on (the effects' check has said what is missing)
    for (Voice& v : voices_) {
        // Measured in fade per second: a voice at full level takes kCrossFadeSeconds to fall
        // silent, one at 0.5 takes half as long.
        if (v.music >= 0) v.fadeStep = -1.0f / kCrossFadeSeconds;
    }
    if (index >= 0) requestMusic(index);
}

void OpenAlAudio::requestMusic(int index) {
    if (warnedMusic_[static_cast<size_t>(index)]) return;  // missing or broken: asked once
    const std::string name(kMusicNames[static_cast<size_t>(index)]);
    std::vector<uint8_t> bytes;
    if (!readSoundFile(musicDir_ + "/" + name + ".ogg", bytes)) {
        musicFailed(index);
        return;
    }
    musicArrived(index, std::move(bytes));
}

void OpenAlAudio::musicFailed(int index) {
    bool& warned = warnedMusic_[static_cast<size_t>(index)];
    warnOnce(warned, "music " + std::string(kMusicNames[static_cast<size_t>(index)]) +
                         ".ogg is missing: the game plays on without it");
}

void OpenAlAudio::musicArrived(int index, std::vector<uint8_t> bytes) {
    if (index != wanted_ || !live()) return;  // asked for something else meanwhile
    startVoice(index, std::move(bytes));
}

void OpenAlAudio::startVoice(int index, std::vector<uint8_t> bytes) {
    // The free voice, or else the quieter of the two (it is fading out).
    Voice* voice = nullptr;
    for (Voice& v : voices_) {
        if (v.music < 0) voice = &v;
    }
    // With fades of 0.7 and 0.2 the second voice is cut off and reused; a tie takes the first.
    if (!voice) voice = voices_[0].fade <= voices_[1].fade ? &voices_[0] : &voices_[1];
    alSourceStop(voice->source);
    // Detaches the whole queue, because OpenAL does not let a buffer be refilled while it is
    // attached to a source.
    alSourcei(voice->source, AL_BUFFER, 0);
    // Marked free before the open, so a stream that fails to open leaves an idle voice behind.
    voice->music = -1;
    std::string error;
    const std::string name(kMusicNames[static_cast<size_t>(index)]);
    if (!voice->stream.open(std::move(bytes), error)) {
        warnOnce(warnedMusic_[static_cast<size_t>(index)],
                 "music " + name + ".ogg cannot be played (" + error + "): the game plays on without it");
        return;
    }
    voice->music = index;
    voice->fade = 0.0f;
    voice->fadeStep = 1.0f / kCrossFadeSeconds;
    voice->primed = false;
    for (unsigned buffer : voice->buffers) {
        const int got = voice->stream.readLooping(block_.data(), kBlockFrames);
        if (got <= 0) break;
        // The size is in bytes and `got` in frames: 1000 stereo frames make 1000 * 2 * 2 = 4000
        // bytes.
        alBufferData(buffer, formatFor(voice->stream.channels()), block_.data(),
                     static_cast<ALsizei>(got * voice->stream.channels() * 2), voice->stream.sampleRate());
        alSourceQueueBuffers(voice->source, 1, &buffer);
    }
    alSourcef(voice->source, AL_PITCH, musicPitch());
    alSourcef(voice->source, AL_GAIN, 0.0f);
    // A voice begun during a pause is not in AL_PAUSED, so onPaused() will not start it; feed()
    // does.
    if (!paused()) alSourcePlay(voice->source);
    voice->primed = true;
    if (alGetError() != AL_NO_ERROR) warnOnce(warnedAl_, "OpenAL refused the music; some may not be heard");
}

void OpenAlAudio::feed(Voice& voice) {
    ALint processed = 0;
    alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
    // Each buffer already played is taken off the front of the queue, refilled and put at the
    // back, which keeps the music in order.
    while (processed-- > 0 && voice.stream.isOpen()) {
        unsigned buffer = 0;
        alSourceUnqueueBuffers(voice.source, 1, &buffer);
        const int got = voice.stream.readLooping(block_.data(), kBlockFrames);
        if (got <= 0) break;
        alBufferData(buffer, formatFor(voice.stream.channels()), block_.data(),
                     static_cast<ALsizei>(got * voice.stream.channels() * 2), voice.stream.sampleRate());
        alSourceQueueBuffers(voice.source, 1, &buffer);
    }
    if (!voice.stream.isOpen()) {
        // The track number is needed for the flag and the message, so it is cleared only
        // afterwards. The flag also stops requestMusic() from trying this track again.
        warnOnce(warnedMusic_[static_cast<size_t>(voice.music)],
                 "music " + std::string(kMusicNames[static_cast<size_t>(voice.music)]) +
                     ".ogg broke off while playing: the game plays on without it");
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        voice.music = -1;
        return;
    }
    // Starved (a long stall): the source stopped by itself; go on with what is queued.
    ALint state = 0;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(voice.source);
}

void OpenAlAudio::checkDevice() {
    if (!alcIsExtensionPresent(dev(device_), "ALC_EXT_disconnect")) return;
    // Starts as connected, so a query that writes nothing does not count as a lost device.
    ALCint connected = 1;
    alcGetIntegerv(dev(device_), ALC_CONNECTED, 1, &connected);
    if (connected) return;
    lost_ = true;
    warnOnce(warnedLost_, "the audio device went away: the game plays on silently");
}

void OpenAlAudio::onFrame(float dt) {
    if (!live()) return;
    checkDevice();
    // Asked again because checkDevice() may just have set lost_.
    if (!live()) return;
    for (Voice& v : voices_) {
        if (v.music < 0) continue;
        // If kCrossFadeSeconds were 2, a frame of 0.1 s would move the fade by 0.05; the clamp
        // keeps a long frame from overshooting.
        v.fade = std::clamp(v.fade + v.fadeStep * dt, 0.0f, 1.0f);
        // The sign of the step matters: a voice that has just started is also at 0 and must not be
        // dropped.
        if (v.fadeStep < 0.0f && v.fade <= 0.0f) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            v.stream.close();
            v.music = -1;
            continue;
        }
        feed(v);
        // feed() frees the voice when its stream breaks off.
        if (v.music < 0) continue;
        alSourcef(v.source, AL_GAIN, musicVolume() * v.fade);
        alSourcef(v.source, AL_PITCH, musicPitch());
    }
}

void OpenAlAudio::onGains() {
    if (!live()) return;
    for (unsigned s : effectSources_) alSourcef(s, AL_GAIN, effectsVolume());
    for (Voice& v : voices_) {
        // Scaled by the current fade, so a volume change in mid-fade does not make the music jump.
        if (v.music >= 0) alSourcef(v.source, AL_GAIN, musicVolume() * v.fade);
    }
}

void OpenAlAudio::onMuted() {
    // Muting acts on the listener, so sources keep their own gains and play on unheard.
    if (live()) alListenerf(AL_GAIN, muted() ? 0.0f : kMixGain);
}

void OpenAlAudio::onPaused() {
    if (!live()) return;
    const bool pause = paused();
    auto apply = [pause](unsigned source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (pause && state == AL_PLAYING) alSourcePause(source);
        // Only paused sources resume; playing a stopped one would repeat an effect that had
        // already finished.
        if (!pause && state == AL_PAUSED) alSourcePlay(source);
    };
    for (unsigned s : effectSources_) apply(s);
    for (Voice& v : voices_) {
        if (v.music >= 0) apply(v.source);
    }
}

}  // namespace era
