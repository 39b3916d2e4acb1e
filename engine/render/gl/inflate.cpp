#include "engine/render/gl/inflate.h"

namespace era {

namespace {

constexpr int kMaxBits = 15;

struct Huffman {
    uint16_t count[kMaxBits + 1];  // codes of each length
    uint16_t symbol[288];          // symbols ordered by code
};

class Inflater {
public:
    Inflater(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
        : in_(in), inSize_(inSize), out_(out), outSize_(outSize) {}

    bool run() {
        for (;;) {
            const int last = bits(1);
            const int type = bits(2);
            bool ok = false;
            if (type == 0) ok = stored();
            else if (type == 1) ok = fixed();
            else if (type == 2) ok = dynamic();
            if (!ok || failed_) return false;
            if (last) return outPos_ == outSize_;
        }
    }

private:
    int bits(int need) {
        uint32_t value = bitBuf_;
        while (bitCount_ < need) {
            if (inPos_ >= inSize_) {
                failed_ = true;
                return 0;
            }
            value |= uint32_t(in_[inPos_++]) << bitCount_;
            bitCount_ += 8;
        }
        bitBuf_ = value >> need;
        bitCount_ -= need;
        return int(value & ((1u << need) - 1));
    }

    bool stored() {
        bitBuf_ = 0;
        bitCount_ = 0;
        if (inPos_ + 4 > inSize_) return false;
        const unsigned len = in_[inPos_] | (in_[inPos_ + 1] << 8);
        const unsigned nlen = in_[inPos_ + 2] | (in_[inPos_ + 3] << 8);
        inPos_ += 4;
        if (len != (~nlen & 0xFFFFu) || inPos_ + len > inSize_ || outPos_ + len > outSize_) return false;
        for (unsigned i = 0; i < len; ++i) out_[outPos_++] = in_[inPos_++];
        return true;
    }

    // Canonical code from lengths; false for an over-subscribed set.
    static bool build(Huffman& h, const uint8_t* lengths, int n) {
        for (auto& c : h.count) c = 0;
        for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
        if (h.count[0] == n) return true;  // no codes: only an error if one is used
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0) return false;
        }
        uint16_t offs[kMaxBits + 1];
        offs[1] = 0;
        for (int len = 1; len < kMaxBits; ++len) offs[len + 1] = uint16_t(offs[len] + h.count[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) h.symbol[offs[lengths[s]]++] = uint16_t(s);
        return true;
    }

    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits(1);
            if (failed_) return -1;
            const int count = h.count[len];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }

    bool codes(const Huffman& lit, const Huffman& dist) {
        static constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                                   17,   25,   33,   49,   65,   97,    129,   193,
                                                   257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                                   4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = decode(lit);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (outPos_ >= outSize_) return false;
                out_[outPos_++] = uint8_t(symbol);
            } else if (symbol == 256) {
                return true;
            } else {
                symbol -= 257;
                if (symbol >= 29) return false;
                const size_t len = kLenBase[symbol] + size_t(bits(kLenExtra[symbol]));
                const int d = decode(dist);
                if (d < 0 || d >= 30) return false;
                const size_t back = kDistBase[d] + size_t(bits(kDistExtra[d]));
                if (failed_ || back > outPos_ || outPos_ + len > outSize_) return false;
                for (size_t i = 0; i < len; ++i, ++outPos_) out_[outPos_] = out_[outPos_ - back];
            }
        }
    }

    bool fixed() {
        uint8_t lengths[288 + 30];
        int s = 0;
        for (; s < 144; ++s) lengths[s] = 8;
        for (; s < 256; ++s) lengths[s] = 9;
        for (; s < 280; ++s) lengths[s] = 7;
        for (; s < 288; ++s) lengths[s] = 8;
        for (; s < 288 + 30; ++s) lengths[s] = 5;
        Huffman lit, dist;
        build(lit, lengths, 288);
        build(dist, lengths + 288, 30);
        return codes(lit, dist);
    }

    bool dynamic() {
        static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
        if (failed_ || nlen > 286 || ndist > 30) return false;
        uint8_t lengths[286 + 30] = {};
        for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = uint8_t(bits(3));
        Huffman lencode;
        if (!build(lencode, lengths, 19)) return false;
        int index = 0;
        while (index < nlen + ndist) {
            int symbol = decode(lencode);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[index++] = uint8_t(symbol);
                continue;
            }
            uint8_t repeat = 0;
            int times;
            if (symbol == 16) {
                if (index == 0) return false;
                repeat = lengths[index - 1];
                times = 3 + bits(2);
            } else if (symbol == 17) {
                times = 3 + bits(3);
            } else {
                times = 11 + bits(7);
            }
            if (failed_ || index + times > nlen + ndist) return false;
            while (times--) lengths[index++] = repeat;
        }
        if (lengths[256] == 0) return false;  // a block must be able to end
        Huffman lit, dist;
        if (!build(lit, lengths, nlen) || !build(dist, lengths + nlen, ndist)) return false;
        return codes(lit, dist);
    }

    const uint8_t* in_;
    size_t inSize_, inPos_ = 0;
    uint8_t* out_;
    size_t outSize_, outPos_ = 0;
    uint32_t bitBuf_ = 0;
    int bitCount_ = 0;
    bool failed_ = false;
};

}  // namespace

bool inflateRaw(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    return Inflater(in, inSize, out, outSize).run();
}

}  // namespace era
