// The silent audio's rules (names, switches, music changes, pitch) and the
// Vorbis decoding every backend plays from.
#include "engine/platform/audio.h"
#include "engine/platform/vorbis.h"
#include "platform_test_support.h"

#include <cmath>

namespace era::test {
namespace {

using RecordingAudioTest = PlatformTest;

// The bytes are read as text and copied into unsigned values, the form the Vorbis decoder takes.
// The path is built from ERA_SOURCE_DIR, so the result does not depend on the working directory.
std::vector<uint8_t> fileBytes(const std::string& relative) {
    const std::string bytes = readBytes(std::string(ERA_SOURCE_DIR) + "/assets/audio/" + relative);
    return {bytes.begin(), bytes.end()};
}

// frame() sets the number that later sounds are stamped with, so the first two entries carry frame
// 3 and the next ones frame 4. Of the five calls only four leave an entry, because asking for the
// loop that is already playing is dropped.
TEST_F(RecordingAudioTest, CuesAndMusicChangesAreTracedAndRecordedWithTheirFrame) {
    startTrace();
    RecordingAudio audio;
    audio.frame(3, 1.0 / 30.0, 1.0f);
    audio.playMusic("1950s");
    audio.playCue("tap");
    audio.frame(4, 1.0 / 30.0, 1.0f);
    audio.playMusic("1950s");  // the same loop goes on: no change
    audio.playMusic("1920s");
    audio.playMusic("");

    const auto& heard = audio.heard();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].name(), "1950s");
    EXPECT_EQ(heard[0].frame, 3u);
    EXPECT_EQ(heard[1].name(), "tap");
    EXPECT_EQ(heard[1].kind, RecordingAudio::Heard::Kind::Cue);
    EXPECT_EQ(heard[2].name(), "1920s");
    EXPECT_EQ(heard[2].frame, 4u);
    // Stopping the music is an entry too, marked by index -1; in the trace the same stop appears
    // as an empty music name.
    EXPECT_EQ(heard[3].index, -1);
    EXPECT_EQ(audio.music(), -1);

    auto lines = traced("sound");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["music"], "1950s");
    EXPECT_EQ(lines[1]["cue"], "tap");
    EXPECT_FALSE(lines[1].contains("music"));
    EXPECT_EQ(lines[2]["music"], "1920s");
    EXPECT_EQ(lines[3]["music"], "");
}

// The two switches differ in memory. A cue played while effects are off is lost for good, so
// "right" never shows up, while music asked for during silence starts once music is switched on
// again.
TEST_F(RecordingAudioTest, SwitchesSilenceEffectsAndBringTheMusicAskedForBack) {
    RecordingAudio audio;
    audio.playMusic("1970s");
    audio.setEffectsOn(false);
    audio.playCue("right");
    audio.setMusicOn(false);
    EXPECT_EQ(audio.music(), -1);
    audio.playMusic("1980s");  // asked for while off: remembered, not heard
    EXPECT_EQ(audio.music(), -1);
    audio.setMusicOn(true);
    audio.setEffectsOn(true);
    audio.playCue("wrong");

    std::vector<std::string> names;
    // A stop entry has index -1 and stands for no sound, so its name is not asked for.
    for (const auto& h : audio.heard()) names.emplace_back(h.index < 0 ? "(stop)" : h.name());
    EXPECT_EQ(names, (std::vector<std::string>{"1970s", "(stop)", "1980s", "wrong"}));
}

TEST_F(RecordingAudioTest, AnUnknownNameWarnsOnceNamingItAndPlaysNothing) {
    RecordingAudio audio;
    audio.playCue("ding");
    audio.playCue("ding");
    audio.playMusic("1880s");
    // Three calls give two warnings: "ding" is reported once although it was played twice, and
    // "1880s" once.
    EXPECT_EQ(log().warningCount(), 2u);
    EXPECT_NE(log().lastWarning().find("1880s"), std::string::npos);
    EXPECT_TRUE(audio.heard().empty());
    EXPECT_EQ(audio.music(), -1);
}

TEST_F(RecordingAudioTest, MusicPitchFollowsSlowMotionSmoothlyAndComesBack) {
    RecordingAudio audio;
    // At 30 frames a second, each loop of 30 frames below covers one second of game time.
    constexpr double dt = 1.0 / 30.0;
    uint64_t frame = 0;
    float last = audio.musicPitch();
    EXPECT_EQ(last, 1.0f);
    // Slow motion at 0.4: the pitch glides down, no step larger than a small part of the way.
    for (int i = 0; i < 30; ++i) {
        audio.frame(++frame, dt, 0.4f);
        const float p = audio.musicPitch();
        // The pitch may only fall or stay while slow motion lasts; any rise on the way down would
        // be heard as a wobble.
        EXPECT_LE(p, last);
        EXPECT_LT(last - p, 0.1f) << "a jump at frame " << i;
        last = p;
    }
    const float slow = audio.musicPitch();
    EXPECT_LT(slow, 0.8f);   // clearly heard
    EXPECT_GE(slow, 0.4f);   // never below the time scale itself
    // A second more changes nothing: it has settled.
    for (int i = 0; i < 30; ++i) audio.frame(++frame, dt, 0.4f);
    EXPECT_NEAR(audio.musicPitch(), slow, 0.01f);
    // Time returns: so does the pitch, within a second.
    for (int i = 0; i < 30; ++i) audio.frame(++frame, dt, 1.0f);
    EXPECT_FLOAT_EQ(audio.musicPitch(), 1.0f);
    // Paused, nothing moves.
    audio.setPaused(true);
    // The time scale of 0.4 would pull the pitch down if this frame counted, so an unchanged 1.0
    // shows that a paused frame is ignored.
    audio.frame(++frame, dt, 0.4f);
    EXPECT_FLOAT_EQ(audio.musicPitch(), 1.0f);
}

TEST(Vorbis, EveryEffectDecodesToShortMonoSound) {
    for (std::string_view cue : kCueNames) {
        std::vector<int16_t> samples;
        int channels = 0, rate = 0;
        std::string error;
        ASSERT_TRUE(decodeVorbis(fileBytes("sfx/" + std::string(cue) + ".ogg"), samples, channels, rate, error))
            << cue << ": " << error;
        EXPECT_EQ(channels, 1) << cue;
        EXPECT_EQ(rate, 22050) << cue;
        // This holds only because the sound is mono: one sample per frame, so 22050 samples are
        // one second. With two channels the result would be twice too long.
        const double seconds = double(samples.size()) / rate;
        EXPECT_GT(seconds, 0.02) << cue;
        EXPECT_LT(seconds, 3.0) << cue;
    }
}

TEST(Vorbis, AMusicStreamLoopsWithoutAGap) {
    std::vector<uint8_t> bytes = fileBytes("music/1970s.ogg");
    std::vector<int16_t> whole;
    int channels = 0, rate = 0;
    std::string error;
    ASSERT_TRUE(decodeVorbis(bytes, whole, channels, rate, error)) << error;
    // The samples of both channels are interleaved, so a stereo loop has half as many frames as
    // samples.
    const size_t loopFrames = whole.size() / 2;

    VorbisStream stream;
    ASSERT_TRUE(stream.open(bytes, error)) << error;
    EXPECT_EQ(stream.channels(), 2);
    EXPECT_EQ(stream.sampleRate(), 44100);
    // Read one and a half loops in blocks: every block full, and the second
    // time round the samples are the first time's again.
    constexpr int kBlock = 4096;
    std::vector<int16_t> block(kBlock * 2);
    std::vector<int16_t> heard;
    heard.reserve(loopFrames * 3 + kBlock * 2);
    // One loop is loopFrames * 2 samples, so loopFrames * 3 samples are one and a half loops.
    while (heard.size() < loopFrames * 3) {
        // The count is in frames while the buffer holds two samples for each. The block that
        // crosses the end of the loop must be filled from its beginning, not returned short.
        ASSERT_EQ(stream.readLooping(block.data(), kBlock), kBlock);
        heard.insert(heard.end(), block.begin(), block.end());
    }
    // Guards the indexing below, which reads 2000 samples past the end of the first loop.
    ASSERT_GE(heard.size(), whole.size() + 2000);
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(heard[whole.size() + i], whole[i]) << "sample " << i;
    // The sample just before the seam must be the loop's last one. Together with the comparison
    // above, this shows that nothing is dropped or inserted where the loop starts over.
    EXPECT_EQ(heard[whole.size() - 1], whole.back());
}

struct BadBytes {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(Vorbis, BadBytesAreRefusedWithAReason) {
    std::vector<uint8_t> real = fileBytes("sfx/click.ogg");
    std::vector<uint8_t> truncated(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(real.size() / 8));
    std::vector<uint8_t> scrambled = real;
    // Changes bytes 0, 7, 14 and so on. The very first byte is among them, so the "OggS" mark that
    // opens an Ogg page is already broken.
    for (size_t i = 0; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5a;
    const BadBytes cases[] = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'o', 'g', 'g'}},
        {"truncated", truncated},
        {"scrambled", scrambled},
    };
    for (const BadBytes& c : cases) {
        std::vector<int16_t> samples;
        int channels = 0, rate = 0;
        std::string error;
        const bool decoded = decodeVorbis(c.bytes, samples, channels, rate, error);
        // A cut-off file may still give its first part; anything else must say why.
        if (decoded) {
            EXPECT_STREQ(c.name, "truncated");
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
        VorbisStream stream;
        std::string streamError;
        // Damaged data may open and fail only later, during reading. The loop ends as soon as the
        // stream is closed, and after 50 blocks at the latest, so a short file that keeps looping
        // cannot hold up the test.
        if (stream.open(c.bytes, streamError)) {
            std::vector<int16_t> block(4096 * 2);
            for (int i = 0; i < 50 && stream.isOpen(); ++i) stream.readLooping(block.data(), 4096);
        } else {
            EXPECT_FALSE(streamError.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace era::test
