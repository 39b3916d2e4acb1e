/*
 * Turns Ogg Vorbis bytes into interleaved 16-bit samples by two routes. decodeVorbis() opens a
 * decoder, drains it into one vector and closes it; VorbisStream keeps its decoder between calls
 * and hands out samples as asked, going back to the start at the end. Both accept only mono or
 * stereo and give the reason for a refusal in `error`. A stream's decoder reads from bytes_ and
 * works inside arena_, so neither may change while it is open.
 */
#include "engine/platform/vorbis.h"

// stb_vorbis's implementation, compiled once, here (warnings off in CMake).
// Whole files from memory only: no stdio reader, no push-mode decoder.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

#include <cstdio>
#include <cstdlib>

namespace era {

namespace {
std::string vorbisError(int code) {
    switch (code) {
        case VORBIS_outofmem: return "out of memory";
        case VORBIS_unexpected_eof: return "the file ends too soon";
        case VORBIS_invalid_setup:
        case VORBIS_invalid_stream:
        case VORBIS_missing_capture_pattern:
        case VORBIS_invalid_stream_structure_version:
        case VORBIS_invalid_first_page: return "not an Ogg Vorbis file";
        default: return "undecodable Ogg Vorbis (stb_vorbis error " + std::to_string(code) + ")";
    }
}
// The stream's arena starts at 256 KiB and doubles while the decoder reports too little memory:
// 512 KiB, 1, 2, 4 and at last 8 MiB, six tries at most.
constexpr size_t kFirstArena = 256 * 1024;
constexpr size_t kLargestArena = 8 * 1024 * 1024;
}  // namespace

// An empty file is a success with no bytes, which the decoders then refuse. After a read error
// `out` may hold the part read so far.
bool readSoundFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    out.clear();
    uint8_t block[16384];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) out.insert(out.end(), block, block + got);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

bool decodeVorbis(const std::vector<uint8_t>& bytes, std::vector<int16_t>& samples, int& channels,
                  int& sampleRate, std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    int code = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    if (!v) {
        error = vorbisError(code);
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    channels = info.channels;
    sampleRate = static_cast<int>(info.sample_rate);
    samples.clear();
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        stb_vorbis_close(v);
        error = "unsupported channel count or rate";
        return false;
    }
    constexpr int kBlock = 4096;
    std::vector<int16_t> block(static_cast<size_t>(kBlock * channels));
    for (;;) {
        const int got = stb_vorbis_get_samples_short_interleaved(v, channels, block.data(), kBlock * channels);
        if (got <= 0) break;
        // `got` counts frames, not values: 100 stereo frames add 200 entries.
        samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
    }
    stb_vorbis_close(v);
    if (samples.empty()) {
        error = "no sound in the file";
        return false;
    }
    return true;
}

VorbisStream::~VorbisStream() { close(); }

void VorbisStream::close() {
    if (vorbis_) stb_vorbis_close(vorbis_);
    vorbis_ = nullptr;
    channels_ = 0;
    sampleRate_ = 0;
}

bool VorbisStream::open(std::vector<uint8_t> bytes, std::string& error) {
    // The old decoder must go before bytes_ is replaced, because it still points into them.
    close();
    bytes_ = std::move(bytes);
    if (bytes_.empty()) {
        error = "the file is empty";
        return false;
    }
    // A later open starts from the size an earlier one reached.
    if (arena_.empty()) arena_.resize(kFirstArena);
    int code = 0;
    for (;;) {
        stb_vorbis_alloc alloc{arena_.data(), static_cast<int>(arena_.size())};
        vorbis_ = stb_vorbis_open_memory(bytes_.data(), static_cast<int>(bytes_.size()), &code, &alloc);
        if (vorbis_ || code != VORBIS_outofmem || arena_.size() >= kLargestArena) break;
        // Growing may move the memory; the failed open left no decoder pointing into it.
        arena_.resize(arena_.size() * 2);
    }
    if (!vorbis_) {
        error = vorbisError(code);
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis_);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate == 0) {
        close();
        error = "unsupported channel count or rate";
        return false;
    }
    channels_ = info.channels;
    sampleRate_ = static_cast<int>(info.sample_rate);
    return true;
}

int VorbisStream::readLooping(int16_t* out, int frames) {
    int written = 0;
    bool rewound = false;
    while (vorbis_ && written < frames) {
        // Both the offset and the room left are scaled by channels. In stereo, 1000 frames written
        // out of 4096 put the next sample at out + 2000, with room for 6192 values.
        const int got = stb_vorbis_get_samples_short_interleaved(
            vorbis_, channels_, out + written * channels_, (frames - written) * channels_);
        if (got > 0) {
            written += got;
            // Progress clears the mark, so a loop shorter than the request can rewind several
            // times in one call.
            rewound = false;
            continue;
        }
        // The end: from the top again. Twice in a row without a sample is a broken stream.
        if (rewound || !stb_vorbis_seek_start(vorbis_)) {
            close();
            break;
        }
        rewound = true;
    }
    return written;
}

}  // namespace era
