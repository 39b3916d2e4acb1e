// vorbis.h - Ogg Vorbis decoding for the audio backends (stb_vorbis).
//
// Effects are short and decoded whole when they load. Music is decoded a block
// at a time while it plays: VorbisStream keeps the file's bytes and a decoder
// whose working memory is taken once, at open, so reading blocks allocates
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stb_vorbis;

namespace era {

// A sound file's bytes, read whole; false if it cannot be opened or read.
bool readSoundFile(const std::string& path, std::vector<uint8_t>& out);

// Decodes a whole file to interleaved 16-bit samples. False with a reason if
// the bytes are not Ogg Vorbis or the file holds no sound.
bool decodeVorbis(const std::vector<uint8_t>& bytes, std::vector<int16_t>& samples, int& channels,
                  int& sampleRate, std::string& error);

class VorbisStream {
public:
    VorbisStream() = default;
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Takes the file's bytes. False with a reason if they are not Ogg Vorbis.
    bool open(std::vector<uint8_t> bytes, std::string& error);
    void close();
    bool isOpen() const { return vorbis_ != nullptr; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }

    // Up to `frames` frames of interleaved samples (channels() per frame) into
    // `out`, going on from the first sample after the last: a seamless loop.
    // Returns the frames written; fewer than asked only when the stream broke
    // (and then it is closed).
    int readLooping(int16_t* out, int frames);

private:
    std::vector<uint8_t> bytes_;
    std::vector<char> arena_;  // the decoder's memory, kept across opens
    stb_vorbis* vorbis_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
};

}  // namespace era
