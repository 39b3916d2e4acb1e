// The game heard through OpenAL Soft, in a real window: OpenAL's wave backend
// writes the mix to a WAV file, which is then checked against the run.
//
// One run in real time (the wave backend mixes at the speed of a clock):
//   A  music off, effects on: the first level, played right. Each cue the
//      record holds must be heard when it started; the long gaps between
//      cues must be silent.
//   B  effects off, music on at the win panel (the level's 1950s loop), then
//      the bot goes on in place to the 1920s level: each stretch must be that
//      era's loop, found in the decoded file by cross-correlation.
//   C  music off too: silence from the fade's end on, though the level goes on.
#include "app/played_game.h"
#include "engine/platform/audio.h"
#include "engine/core/log.h"
#include "engine/platform/memory_preferences.h"
#include "engine/platform/openal/openal_audio.h"
#include "engine/window/sdl/sdl_window.h"
#include "engine/core/trace.h"
#include "engine/platform/vorbis.h"
#include "game/flow/game_preferences.h"
#include "game/presentation/settings_panel.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
// Music plays some 26 dB and an effect some 20 dB under full scale; "silent"
// leaves room for dither and the odd late block of a mixer on a busy machine.
constexpr double kSilentDb = -55.0;

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    return x && *x;
}

// 16-bit stereo samples of the WAV's data chunk, downmixed to mono floats.
std::vector<float> readWav(const std::string& path, int& rate) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return out;
    size_t at = 12;
    int channels = 0, bits = 0;
    auto u32 = [&](size_t p) { uint32_t v; std::memcpy(&v, bytes.data() + p, 4); return v; };
    auto u16 = [&](size_t p) { uint16_t v; std::memcpy(&v, bytes.data() + p, 2); return v; };
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        if (id == "fmt ") {
            channels = u16(at + 10);
            rate = static_cast<int>(u32(at + 12));
            bits = u16(at + 22);
        } else if (id == "data") {
            // A writer stopped early leaves the size unset: take what is there.
            if (size == 0 || at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
            if (bits != 16 || channels < 1) return out;
            const size_t frames = size / (2 * static_cast<size_t>(channels));
            out.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) {
                    int16_t s;
                    std::memcpy(&s, bytes.data() + at + 8 + (f * channels + c) * 2, 2);
                    sum += s / 32768.0f;
                }
                out[f] = sum / channels;
            }
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

double rmsDb(const std::vector<float>& s, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * kRate);
    const size_t b = std::min(s.size(), static_cast<size_t>(std::max(0.0, to) * kRate));
    if (b <= a) return -200.0;
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return 10.0 * std::log10(sum / double(b - a) + 1e-20);
}

// The loudest 20 ms block in [from, to].
double peakBlockDb(const std::vector<float>& s, double from, double to) {
    double best = -200.0;
    for (double t = from; t + 0.02 <= to; t += 0.01) best = std::max(best, rmsDb(s, t, t + 0.02));
    return best;
}

void fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * M_PI / double(len) * (inverse ? 1.0 : -1.0);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The best normalised correlation of `snippet` anywhere in `loop` (played twice round, so a
// snippet across the join is found too): near 1 when the snippet is a stretch of it.
double bestMatch(const std::vector<float>& snippet, const std::vector<float>& loop) {
    std::vector<float> hay(loop);
    hay.insert(hay.end(), loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(snippet.size()));
    size_t n = 1;
    while (n < hay.size() + snippet.size()) n <<= 1;
    std::vector<std::complex<double>> a(n), b(n);
    for (size_t i = 0; i < hay.size(); ++i) a[i] = hay[i];
    for (size_t i = 0; i < snippet.size(); ++i) b[i] = snippet[i];
    fft(a, false);
    fft(b, false);
    for (size_t i = 0; i < n; ++i) a[i] *= std::conj(b[i]);
    fft(a, true);
    double snippetEnergy = 0.0;
    for (float v : snippet) snippetEnergy += double(v) * v;
    std::vector<double> prefix(hay.size() + 1, 0.0);
    for (size_t i = 0; i < hay.size(); ++i) prefix[i + 1] = prefix[i] + double(hay[i]) * hay[i];
    double best = 0.0;
    for (size_t lag = 0; lag + snippet.size() <= hay.size(); ++lag) {
        const double energy = prefix[lag + snippet.size()] - prefix[lag];
        if (energy <= 1e-9) continue;
        best = std::max(best, a[lag].real() / double(n) / std::sqrt(energy * snippetEnergy));
    }
    return best;
}

std::vector<float> decodedMono(const std::string& name) {
    std::ifstream in(std::string(ERA_SOURCE_DIR) + "/assets/audio/music/" + name + ".ogg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    std::string error;
    std::vector<float> out;
    if (!era::decodeVorbis(bytes, samples, channels, rate, error)) return out;
    out.resize(samples.size() / size_t(channels));
    for (size_t f = 0; f < out.size(); ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += samples[f * size_t(channels) + size_t(c)] / 32768.0f;
        out[f] = sum / channels;
    }
    return out;
}

TEST(AudioWave, cuesAreHeardWhenPlayedMusicFollowsTheEraAndSwitchesSilenceIt) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    era::testing::TempDir dir("era-wave");
    const std::string wav = (dir / "out.wav").string();
    {
        std::ofstream conf(dir / "alsoft.conf");
        conf << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
             << "[wave]\nfile = " << wav << "\n";
    }
    // OpenAL Soft reads these once, when it is first used: nothing before this test opens a device.
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    era::log().setQuiet(true);

    std::string reason;
    era::SdlWindowOptions wo;
    // Small: the test listens, and a software renderer under the sanitizers must keep real time.
    wo.width = 270;
    wo.height = 480;
    auto window = era::SdlWindow::create(wo, reason);
    if (!window) GTEST_SKIP() << "no window: " << reason;

    era::MemoryPreferences prefs;
    prefs.setInt(game::GamePreferences::music, 0);
    std::vector<double> frameTime;       // seconds since the device opened, per frame number
    double musicOnAt = 0.0, eraChangeAt = 0.0, musicOffAt = 0.0, endAt = 0.0;
    std::vector<era::RecordingAudio::Heard> heard;
    {
        era::OpenAlAudio audio(std::string(ERA_SOURCE_DIR) + "/assets");
        ASSERT_TRUE(audio.live()) << "OpenAL Soft's wave backend did not start";
        const auto t0 = Clock::now();
        auto now = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
        app::PlayedGame game("right", "advance", 1, app::Services{&prefs, nullptr, nullptr, &audio});
        game.load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
        era::RenderFrame frame;
        auto settings = [&]() -> game::SettingsPanel& {
            return game.runtime.engine().find("Canvas")->RequireComponent<game::SettingsPanel>();
        };
        // One frame in real time, drawn; the bot plays unless told to wait.
        auto step = [&](bool bot = true) {
            const uint64_t n = game.runtime.engine().time.frameCount;
            if (frameTime.size() <= n) frameTime.resize(n + 1);
            frameTime[n] = now();
            if (bot) {
                game.frame(&frame);
            } else {
                game.runtime.step(app::PlayedGame::kFrame, {}, &frame);
            }
            window->present(frame);
            const double next = double(n + 1) / 30.0;
            if (next > now()) std::this_thread::sleep_for(std::chrono::duration<double>(next - now()));
        };
        // A: the first level, effects only.
        while (game.bot.results().empty() && now() < 90.0) step();
        ASSERT_EQ(game.bot.results().size(), 1u);
        for (int i = 0; i < 90; ++i) step(false);  // the fanfare rings out; the bot waits
        heard = audio.heard();
        // B: effects off, music on, then on to the next era.
        settings().ToggleSound();
        settings().ToggleMusic();
        musicOnAt = now();
        for (int i = 0; i < 60; ++i) step(false);
        while (audio.music() == era::musicIndex("1950s") && now() < musicOnAt + 10.0) step();
        ASSERT_EQ(audio.music(), era::musicIndex("1920s"));
        eraChangeAt = now();
        for (int i = 0; i < 75; ++i) step();
        // C: music off as well; the level goes on.
        settings().ToggleMusic();
        musicOffAt = now();
        for (int i = 0; i < 120; ++i) step();
        endAt = now();
    }
    // ERA_WAVE_KEEP=FILE keeps the mix for listening (sox FILE -n spectrogram).
    if (const char* keep = std::getenv("ERA_WAVE_KEEP"); keep && *keep) {
        std::filesystem::copy_file(wav, keep, std::filesystem::copy_options::overwrite_existing);
    }
    int rate = 0;
    const std::vector<float> mix = readWav(wav, rate);
    ASSERT_EQ(rate, kRate);
    ASSERT_GT(mix.size(), size_t(endAt * kRate * 0.9)) << "the WAV is shorter than the run";

    // A: every cue is heard as it starts (the mixer runs a few blocks ahead or behind),
    // and once every effect started so far has ended, nothing is heard until the next.
    auto cueSeconds = [](std::string_view cue) {
        std::ifstream in(std::string(ERA_SOURCE_DIR) + "/assets/audio/sfx/" + std::string(cue) + ".ogg",
                         std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples;
        int channels = 0, rate = 0;
        std::string error;
        return era::decodeVorbis(bytes, samples, channels, rate, error) ? double(samples.size()) / rate : 3.0;
    };
    // The game's clock against the mix's: the device starts writing a moment
    // after it opens, and a busy machine's mixer thread falls behind real time.
    // Both clocks are lined up on the first cue (the first sound of the run)
    // and on the end of the run, so only the order and the gaps are checked,
    // not the machine's speed.
    double firstCue = -1.0;
    for (const auto& h : heard) {
        if (h.kind == era::RecordingAudio::Heard::Kind::Cue) {
            firstCue = frameTime.at(h.frame);
            break;
        }
    }
    ASSERT_GE(firstCue, 0.0) << "no cue was played";
    double onset = -1.0;
    for (double s = 0.0; s + 0.02 <= double(mix.size()) / kRate; s += 0.01) {
        if (rmsDb(mix, s, s + 0.02) > -45.0) {
            onset = s;
            break;
        }
    }
    ASSERT_GE(onset, 0.0) << "the mix is silent";
    const double mixEnd = double(mix.size()) / kRate;
    const double scale = (mixEnd - onset) / std::max(1e-6, endAt - firstCue);
    auto at = [&](double gameSeconds) { return onset + (gameSeconds - firstCue) * scale; };

    std::vector<std::pair<double, double>> cues;  // start, end, in the mix's seconds
    for (const auto& h : heard) {
        if (h.kind != era::RecordingAudio::Heard::Kind::Cue) continue;
        const double t = at(frameTime.at(h.frame));
        cues.emplace_back(t, t + cueSeconds(h.name()));
        if (std::getenv("ERA_WAVE_KEEP")) std::printf("cue %s at %.3f s\n", std::string(h.name()).c_str(), t);
        EXPECT_GT(peakBlockDb(mix, t - 0.05, t + 0.25), -45.0) << h.name() << " at " << t << " s is not heard";
    }
    ASSERT_GE(cues.size(), 18u);
    int gaps = 0;
    double lastEnd = 0.0;
    for (size_t i = 0; i + 1 < cues.size(); ++i) {
        lastEnd = std::max(lastEnd, cues[i].second);
        const double from = lastEnd + 0.15, to = cues[i + 1].first - 0.05;
        if (to - from < 0.5) continue;
        ++gaps;
        EXPECT_LT(rmsDb(mix, from, to), kSilentDb) << "sound between " << from << " s and " << to << " s";
    }
    EXPECT_GE(gaps, 5);

    // B: each stretch is its era's loop.
    const std::vector<float> fifties = decodedMono("1950s"), twenties = decodedMono("1920s");
    auto stretch = [&](double from) {
        return std::vector<float>(mix.begin() + static_cast<std::ptrdiff_t>(from * kRate),
                                  mix.begin() + static_cast<std::ptrdiff_t>((from + 0.5) * kRate));
    };
    // A busy machine's mixer can stall for a while (a level's load), so a loop may
    // sound later in the mix than the clocks' line says: the first half second
    // that sounds from there on, within 2.5 s. Silence or the wrong loop still fails.
    auto sounding = [&](double from) {
        for (double s = from; s + 0.5 <= std::min(mixEnd, from + 2.5); s += 0.1) {
            if (rmsDb(mix, s, s + 0.5) > -50.0) return stretch(s);
        }
        return stretch(from);
    };
    const std::vector<float> a = sounding(at(musicOnAt) + 1.3), b = sounding(at(eraChangeAt) + 1.3);
    EXPECT_GT(rmsDb(a, 0, 0.5), -50.0);
    EXPECT_GT(rmsDb(b, 0, 0.5), -50.0);
    const double a50 = bestMatch(a, fifties), a20 = bestMatch(a, twenties);
    const double b50 = bestMatch(b, fifties), b20 = bestMatch(b, twenties);
    EXPECT_GT(a50, 0.8) << "1950s level: " << a50 << " against the 1950s loop, " << a20 << " the 1920s";
    EXPECT_LT(a20, 0.5);
    EXPECT_GT(b20, 0.8) << "1920s level: " << b20 << " against the 1920s loop, " << b50 << " the 1950s";
    EXPECT_LT(b50, 0.5);

    // C: silence once the music has faded, though the level goes on.
    EXPECT_LT(rmsDb(mix, at(musicOffAt) + 1.3, at(endAt) - 0.1), kSilentDb);
}

}  // namespace

namespace {

// After the wave test in this program: OpenAL Soft keeps the configuration it
// read first, and whether a device opens does not matter here.
TEST(AudioFiles, aMissingOrBrokenEffectIsNamedOnceAndTheRestStillPlays) {
    era::testing::TempDir dir("era-sfx");
    std::filesystem::create_directories(dir / "audio" / "sfx");
    const std::string sfx = std::string(ERA_SOURCE_DIR) + "/assets/audio/sfx/";
    for (std::string_view cue : era::kCueNames) {
        if (cue == "tap" || cue == "win") continue;  // missing
        std::filesystem::copy_file(sfx + std::string(cue) + ".ogg", dir / "audio" / "sfx" / (std::string(cue) + ".ogg"));
    }
    {
        std::ofstream broken(dir / "audio" / "sfx" / "heart.ogg", std::ios::binary | std::ios::trunc);
        broken << "OggS but not really";
    }
    era::log().reset();
    era::log().setQuiet(true);
    const std::string tracePath = (dir / "trace.jsonl").string();
    ASSERT_TRUE(era::trace().open(tracePath));
    uint64_t afterLoad = 0;
    {
        era::OpenAlAudio audio(dir.path().string());
        afterLoad = era::log().warningCount();
        audio.playCue("tap");
        audio.playCue("heart");
        audio.playCue("right");
        audio.playCue("tap");
        // Nothing stops: every cue is still traced and recorded.
        EXPECT_EQ(audio.heard().size(), 4u);
    }
    EXPECT_EQ(era::log().warningCount(), afterLoad) << "playing a missing sound warned again";
    era::trace().close();

    std::vector<std::string> fileWarnings;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"ev\": \"warning\"") == std::string::npos) continue;
        if (line.find("audio/sfx/") != std::string::npos) fileWarnings.push_back(line);
    }
    ASSERT_EQ(fileWarnings.size(), 3u);
    auto named = [&](const std::string& file, const std::string& why) {
        for (const auto& w : fileWarnings) {
            if (w.find(file) != std::string::npos && w.find(why) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(named("tap.ogg", "missing"));
    EXPECT_TRUE(named("win.ogg", "missing"));
    EXPECT_TRUE(named("heart.ogg", "cannot be played"));
}

}  // namespace
