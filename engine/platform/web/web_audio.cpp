#include "engine/platform/web/web_audio.h"

#include "engine/core/log.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace era {

namespace {
constexpr int kEffectVoices = 8;
// Gains set on the JavaScript side: the master, the effects, or a music voice (0, 1).
constexpr int kMasterGain = -1;
constexpr int kEffectsGain = -2;

// The JavaScript half keeps its state on Module.eraSound: the context, the
// gain nodes, the effects' buffers, the sources playing, and per music voice
// its queue of scheduled blocks and when the last one ends.
//
// Browsers start an AudioContext suspended and let it run only from a user
// gesture; a touch counts at its end, not at touchstart. Resume on every
// gesture until it runs (unless the game has paused it).
EM_JS(int, era_sound_open, (float mixGain), {
    var Context = window['AudioContext'] || window['webkitAudioContext'];
    if (!Context) return 0;
    var ctx;
    try { ctx = new Context(); } catch (e) { return 0; }
    var master = ctx.createGain();
    master.gain.value = mixGain;
    master.connect(ctx.destination);
    var effects = ctx.createGain();
    effects.connect(master);
    var s = Module.eraSound = {ctx: ctx, master: master, effects: effects, buffers: [], playing: [],
                               voices: [], paused: false};
    // An AudioBuffer of `frames` interleaved 16-bit frames at `samples` in the heap.
    s.toBuffer = function(samples, frames, channels, rate) {
        var buffer = ctx.createBuffer(channels, frames, rate);
        for (var c = 0; c < channels; c++) {
            var out = buffer.getChannelData(c);
            for (var i = 0, at = (samples >> 1) + c; i < frames; i++, at += channels) out[i] = HEAP16[at] / 32768;
        }
        return buffer;
    };
    for (var i = 0; i < 2; i++) {
        var gain = ctx.createGain();
        gain.gain.value = 0;
        gain.connect(master);
        s.voices.push({gain: gain, nodes: [], next: 0, pitch: 1});
    }
    var events = ['touchend', 'mouseup', 'pointerup', 'keydown', 'click'];
    var resume = function() {
        if (ctx.state === 'running') {
            events.forEach(function(e) { document.removeEventListener(e, resume, true); });
            return;
        }
        if (!s.paused) ctx.resume();
    };
    events.forEach(function(e) { document.addEventListener(e, resume, true); });
    return 1;
});

EM_JS(void, era_sound_close, (), {
    var s = Module.eraSound;
    if (s) s.ctx.close();
    Module.eraSound = null;
});

// Effect `index`'s sound, kept for its cues.
EM_JS(void, era_sound_effect, (int index, const int16_t* samples, int frames, int channels, int rate), {
    var s = Module.eraSound;
    s.buffers[index] = s.toBuffer(samples, frames, channels, rate);
});

EM_JS(void, era_sound_cue, (int index, int voices), {
    var s = Module.eraSound;
    var buffer = s.buffers[index];
    if (!buffer) return;
    s.playing = s.playing.filter(function(n) { return !n.done; });
    if (s.playing.length >= voices) s.playing.shift().stop();
    var node = s.ctx.createBufferSource();
    node.buffer = buffer;
    node.connect(s.effects);
    node.onended = function() { node.done = true; };
    node.start();
    s.playing.push(node);
});

EM_JS(void, era_sound_gain, (int which, float gain), {
    var s = Module.eraSound;
    var node = which == -1 ? s.master : which == -2 ? s.effects : s.voices[which].gain;
    node.gain.value = gain;
});

EM_JS(void, era_sound_pause, (int paused), {
    var s = Module.eraSound;
    s.paused = !!paused;
    if (paused) s.ctx.suspend();
    else s.ctx.resume();
});

// One block of a music voice, scheduled right after the one before (or now,
// if the queue ran dry) at the voice's pitch.
EM_JS(void, era_sound_queue, (int voice, const int16_t* samples, int frames, int channels, int rate), {
    var s = Module.eraSound, v = s.voices[voice], ctx = s.ctx;
    var buffer = s.toBuffer(samples, frames, channels, rate);
    while (v.nodes.length && v.nodes[0].end <= ctx.currentTime) v.nodes.shift();
    var node = ctx.createBufferSource();
    node.buffer = buffer;
    node.playbackRate.value = v.pitch;
    node.connect(v.gain);
    node.at = Math.max(v.next, ctx.currentTime);
    node.end = node.at + buffer.duration / v.pitch;
    node.start(node.at);
    v.next = node.end;
    v.nodes.push(node);
});

// Seconds of a voice's music queued beyond now.
EM_JS(double, era_sound_ahead, (int voice), {
    var s = Module.eraSound;
    return s.voices[voice].next - s.ctx.currentTime;
});

// A new pitch: the block playing goes on at it, the blocks after it are
// scheduled again, so the music neither gaps nor overlaps.
EM_JS(void, era_sound_pitch, (int voice, float pitch), {
    var s = Module.eraSound, v = s.voices[voice], ctx = s.ctx;
    var now = ctx.currentTime, t = now, kept = [];
    v.nodes.forEach(function(n) {
        if (n.end <= now) return;
        if (n.at <= now) {
            n.end = now + (n.end - now) * n.playbackRate.value / pitch;
            n.playbackRate.value = pitch;
            t = n.end;
            kept.push(n);
            return;
        }
        n.stop();
        var m = ctx.createBufferSource();
        m.buffer = n.buffer;
        m.playbackRate.value = pitch;
        m.connect(v.gain);
        m.at = t;
        m.end = t + n.buffer.duration / pitch;
        m.start(m.at);
        t = m.end;
        kept.push(m);
    });
    v.nodes = kept;
    v.next = t;
    v.pitch = pitch;
});

EM_JS(void, era_sound_stop, (int voice), {
    var v = Module.eraSound.voices[voice];
    v.nodes.forEach(function(n) { n.stop(); });
    v.nodes = [];
    v.next = 0;
});

struct Fetch {
    std::shared_ptr<WebAudio*> self;
    int index;
};
void fetched(void* arg, void* data, int size) {
    std::unique_ptr<Fetch> f(static_cast<Fetch*>(arg));
    if (!*f->self) return;  // the backend went while the file was on its way
    const auto* bytes = static_cast<const uint8_t*>(data);
    (*f->self)->musicArrived(f->index, std::vector<uint8_t>(bytes, bytes + size));
}
void fetchFailed(void* arg) {
    std::unique_ptr<Fetch> f(static_cast<Fetch*>(arg));
    if (*f->self) (*f->self)->musicFailed(f->index);
}
}  // namespace

WebAudio::WebAudio(const std::string& assetsDir, const std::string& musicUrl, bool decodeEffectsNow)
    : effectsDir_(assetsDir + "/audio/sfx"), musicUrl_(musicUrl), self_(std::make_shared<WebAudio*>(this)) {
    block_.resize(static_cast<size_t>(kBlockFrames) * 2);
    live_ = era_sound_open(kMixGain) != 0;
    if (live_) era_sound_gain(kEffectsGain, effectsVolume());
    else log().warning("this browser has no Web Audio: the game plays on silently");
    if (decodeEffectsNow) loadEffects();
}

WebAudio::~WebAudio() {
    *self_ = nullptr;
    if (live_) era_sound_close();
}

void WebAudio::warnOnce(bool& flag, const std::string& message) {
    if (flag) return;
    flag = true;
    log().warning(message);
}

void WebAudio::loadEffects() {
    if (effectsLoaded_) return;
    effectsLoaded_ = true;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
    for (size_t i = 0; i < kCueNames.size(); ++i) {
        const std::string path = effectsDir_ + "/" + std::string(kCueNames[i]) + ".ogg";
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
        if (live_) era_sound_effect(int(i), samples.data(), int(samples.size()) / channels, channels, rate);
    }
}

void WebAudio::onCue(int index) {
    if (!live_ || paused()) return;
    loadEffects();  // a cue before the deferred decoding: decoded now, not lost
    era_sound_cue(index, kEffectVoices);
}

void WebAudio::onMusic(int index) {
    wanted_ = index;
    if (!live_) return;
    for (Voice& v : voices_) {
        if (v.music >= 0) v.fadeStep = -1.0f / kCrossFadeSeconds;
    }
    if (index >= 0) requestMusic(index);
}

void WebAudio::requestMusic(int index) {
    const size_t i = static_cast<size_t>(index);
    if (warnedMusic_[i] || fetching_[i]) return;  // missing or broken: asked once
    fetching_[i] = true;
    const std::string url = musicUrl_ + "/" + std::string(kMusicNames[i]) + ".ogg";
    emscripten_async_wget_data(url.c_str(), new Fetch{self_, index}, fetched, fetchFailed);
}

void WebAudio::musicFailed(int index) {
    fetching_[static_cast<size_t>(index)] = false;
    warnOnce(warnedMusic_[static_cast<size_t>(index)],
             "music " + std::string(kMusicNames[static_cast<size_t>(index)]) +
                 ".ogg is missing: the game plays on without it");
}

void WebAudio::musicArrived(int index, std::vector<uint8_t> bytes) {
    fetching_[static_cast<size_t>(index)] = false;
    if (index != wanted_ || !live_) return;  // asked for something else meanwhile
    startVoice(index, std::move(bytes));
}

void WebAudio::startVoice(int index, std::vector<uint8_t> bytes) {
    // The free voice, or else the quieter of the two (it is fading out).
    int chosen = -1;
    for (int k = 0; k < 2; ++k) {
        if (voices_[size_t(k)].music < 0) chosen = k;
    }
    if (chosen < 0) chosen = voices_[0].fade <= voices_[1].fade ? 0 : 1;
    stopVoice(chosen);
    Voice& voice = voices_[size_t(chosen)];
    std::string error;
    if (!voice.stream.open(std::move(bytes), error)) {
        warnOnce(warnedMusic_[static_cast<size_t>(index)], "music " + std::string(kMusicNames[size_t(index)]) +
                                                               ".ogg cannot be played (" + error +
                                                               "): the game plays on without it");
        return;
    }
    voice.music = index;
    voice.fade = 0.0f;
    voice.fadeStep = 1.0f / kCrossFadeSeconds;
    voice.pitchSent = musicPitch();
    era_sound_gain(chosen, 0.0f);
    era_sound_pitch(chosen, voice.pitchSent);
    feed(chosen);
}

void WebAudio::stopVoice(int index) {
    Voice& voice = voices_[size_t(index)];
    era_sound_stop(index);
    era_sound_gain(index, 0.0f);
    voice.stream.close();
    voice.music = -1;
}

void WebAudio::feed(int index) {
    Voice& voice = voices_[size_t(index)];
    while (voice.stream.isOpen() && era_sound_ahead(index) < kAheadSeconds) {
        const int got = voice.stream.readLooping(block_.data(), kBlockFrames);
        if (got <= 0) break;
        era_sound_queue(index, block_.data(), got, voice.stream.channels(), voice.stream.sampleRate());
    }
    if (!voice.stream.isOpen()) {
        warnOnce(warnedMusic_[static_cast<size_t>(voice.music)],
                 "music " + std::string(kMusicNames[static_cast<size_t>(voice.music)]) +
                     ".ogg broke off while playing: the game plays on without it");
        stopVoice(index);
    }
}

void WebAudio::onFrame(float dt) {
    if (!live_) return;
    for (int k = 0; k < 2; ++k) {
        Voice& v = voices_[size_t(k)];
        if (v.music < 0) continue;
        v.fade = std::clamp(v.fade + v.fadeStep * dt, 0.0f, 1.0f);
        if (v.fadeStep < 0.0f && v.fade <= 0.0f) {
            stopVoice(k);
            continue;
        }
        // Pitch first: what feed() queues then plays at the pitch of now. Small
        // steps of a gliding pitch wait, so a glide reschedules a few times, not every frame.
        if (float pitch = musicPitch(); std::fabs(pitch - v.pitchSent) > 0.005f * pitch) {
            v.pitchSent = pitch;
            era_sound_pitch(k, pitch);
        }
        feed(k);
        if (v.music < 0) continue;
        era_sound_gain(k, musicVolume() * v.fade);
    }
}

void WebAudio::onGains() {
    if (!live_) return;
    era_sound_gain(kEffectsGain, effectsVolume());
    for (int k = 0; k < 2; ++k) {
        if (voices_[size_t(k)].music >= 0) era_sound_gain(k, musicVolume() * voices_[size_t(k)].fade);
    }
}

void WebAudio::onMuted() {
    if (live_) era_sound_gain(kMasterGain, muted() ? 0.0f : kMixGain);
}

void WebAudio::onPaused() {
    if (live_) era_sound_pause(paused() ? 1 : 0);
}

}  // namespace era
