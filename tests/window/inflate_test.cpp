// The renderer's own deflate decoder (it unpacks the font atlas) against zlib's
// encoder, over every kind of block zlib writes, and against broken streams;
// and the atlas it unpacks against the PNG the browser build gets instead.
#include "engine/render/gl/font.h"
#include "engine/render/gl/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace era {
namespace {

std::vector<uint8_t> deflateRawWith(const std::vector<uint8_t>& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::vector<uint8_t> out(compressBound(uLong(data.size())) + 64);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Text-like runs with repeats far and near, noise, and long zero stretches: a
// mix that makes zlib use short and long matches and every code length.
std::vector<uint8_t> sample(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data;
    while (data.size() < n) {
        switch (rng() % 4) {
            case 0: for (int i = 0; i < 300; ++i) data.push_back(uint8_t(rng())); break;
            case 1: data.insert(data.end(), 1000 + rng() % 3000, 0); break;
            case 2:
                if (data.size() > 40000) {
                    size_t from = data.size() - 1 - rng() % 32000, len = 3 + rng() % 400;
                    for (size_t i = 0; i < len; ++i) data.push_back(data[from + i]);
                }
                break;
            default: for (int i = 0; i < 500; ++i) data.push_back(uint8_t('a' + (i * i + rng() % 3) % 26));
        }
    }
    data.resize(n);
    return data;
}

TEST(Inflate, ReadsWhatZlibWritesInEveryKindOfBlock) {
    const std::vector<uint8_t> data = sample(300000);
    struct Case {
        const char* what;
        int level, strategy;
    } cases[] = {
        {"stored blocks", 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", 9, Z_FIXED},
        {"dynamic codes", 9, Z_DEFAULT_STRATEGY},
        {"literals only", 9, Z_HUFFMAN_ONLY},
        {"runs only", 9, Z_RLE},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> packed = deflateRawWith(data, c.level, c.strategy);
        std::vector<uint8_t> out(data.size(), 0xAA);
        EXPECT_TRUE(inflateRaw(packed.data(), packed.size(), out.data(), out.size())) << c.what;
        EXPECT_TRUE(out == data) << c.what;
    }
}

TEST(Inflate, RefusesBrokenStreamsAndTheWrongSize) {
    const std::vector<uint8_t> data = sample(50000);
    const std::vector<uint8_t> packed = deflateRawWith(data, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(data.size());
    // Cut short, one byte too little room, one byte too much room.
    EXPECT_FALSE(inflateRaw(packed.data(), packed.size() / 2, out.data(), out.size()));
    EXPECT_FALSE(inflateRaw(packed.data(), packed.size(), out.data(), out.size() - 1));
    std::vector<uint8_t> more(data.size() + 1);
    EXPECT_FALSE(inflateRaw(packed.data(), packed.size(), more.data(), more.size()));
    // A reserved block type, and a back reference before the start.
    const uint8_t reserved[] = {0x07, 0x00};
    EXPECT_FALSE(inflateRaw(reserved, sizeof reserved, out.data(), 4));
    // A fixed block of literal 'a' then a copy of 3: from distance 1 it makes
    // "aaaa" (a copy overlapping itself); from distance 2 it reaches before the start.
    std::vector<uint8_t> four(4);
    const uint8_t near[] = {0x4b, 0x04, 0x02, 0x00}, tooFar[] = {0x4b, 0x04, 0x42, 0x00};
    ASSERT_TRUE(inflateRaw(near, sizeof near, four.data(), four.size()));
    EXPECT_EQ(std::string(four.begin(), four.end()), "aaaa");
    EXPECT_FALSE(inflateRaw(tooFar, sizeof tooFar, four.data(), four.size()));
    // Garbage of every byte value must end in false or true, never a crash.
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> junk(1 + rng() % 64);
        for (auto& b : junk) b = uint8_t(rng());
        std::vector<uint8_t> sink(1 + rng() % 256);
        (void)inflateRaw(junk.data(), junk.size(), sink.data(), sink.size());
    }
}

// The atlas the renderer uploads: glyph boxes hold a distance field whose inside
// reaches past the outline value, and the gutters around them stay clear.
TEST(Inflate, TheBakedFontAtlasUnpacksToDistanceFields) {
    const FontAtlas atlas = fontAtlas();
    ASSERT_GT(atlas.width, 0);
    ASSERT_EQ(atlas.pixels.size(), size_t(atlas.width) * size_t(atlas.height));
    const unsigned onEdge = unsigned(fontSdfOnEdge() * 255.0f + 0.5f);
    size_t inside = 0;
    for (unsigned char v : atlas.pixels) inside += v > onEdge;
    EXPECT_GT(inside, atlas.pixels.size() / 20) << "glyphs have insides";
    for (int x = 0; x < atlas.width; ++x) EXPECT_EQ(atlas.pixels[size_t(x)], 0) << "the top gutter, x " << x;
    // "H" sits in its box: a solid pixel inside, and the box's corner outside the outline.
    std::vector<GlyphQuad> quads;
    layoutText("H", 1.0f, TextAlign::Center, 1.0f, quads);
    ASSERT_EQ(quads.size(), 1u);
    const int x0 = int(quads[0].uvMin.x * atlas.width), y0 = int(quads[0].uvMin.y * atlas.height);
    const int x1 = int(quads[0].uvMax.x * atlas.width), y1 = int(quads[0].uvMax.y * atlas.height);
    EXPECT_LT(atlas.pixels[size_t(y0) * atlas.width + x0], onEdge) << "corner of H's box";
    // H's left stem: a third of the way down, the stem is solid somewhere in the left third.
    const int row = y0 + (y1 - y0) / 3;
    unsigned best = 0;
    for (int x = x0; x < x0 + (x1 - x0) / 3; ++x) best = std::max(best, unsigned(atlas.pixels[size_t(row) * atlas.width + x]));
    EXPECT_GT(best, onEdge) << "H's left stem";
}

// The browser draws with font_atlas.png, decoded by the browser itself: it must
// be a plain grey PNG (no colour chunks a browser would convert by) whose pixels
// are exactly the atlas the native builds compile in.
TEST(Inflate, TheBrowsersPngHoldsTheCompiledInAtlas) {
    std::vector<uint8_t> png;
    if (std::FILE* f = std::fopen(ERA_FONT_ATLAS_PNG, "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) png.insert(png.end(), buf, buf + n);
        std::fclose(f);
    }
    ASSERT_GT(png.size(), 8u) << ERA_FONT_ATLAS_PNG;
    ASSERT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
    auto u32 = [&](size_t at) { return be32(&png[at]); };
    std::string chunks;
    std::vector<uint8_t> header, idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = u32(at);
        ASSERT_LE(at + 12 + length, png.size());
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        EXPECT_EQ(crc32(0, &png[at + 4], uInt(length + 4)), u32(at + 8 + length)) << type;
        const uint8_t* body = &png[at + 8];
        if (type == "IHDR") header.assign(body, body + length);
        if (type == "IDAT") idat.insert(idat.end(), body, body + length);
        if (chunks.empty() || chunks.substr(chunks.size() - 4) != type) chunks += type;
        at += 12 + length;
    }
    EXPECT_EQ(chunks, "IHDRIDATIEND");
    const FontAtlas atlas = fontAtlas();
    ASSERT_EQ(header.size(), 13u);
    const int width = int(be32(&header[0])), height = int(be32(&header[4]));
    ASSERT_EQ(width, atlas.width);
    ASSERT_EQ(height, atlas.height);
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 8, header.end()), (std::vector<uint8_t>{8, 0, 0, 0, 0}))
        << "8 bits, grey, no interlace";

    std::vector<uint8_t> rows(size_t(width + 1) * size_t(height));
    uLongf size = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, idat.data(), uLong(idat.size())), Z_OK);
    ASSERT_EQ(size, rows.size());
    std::vector<uint8_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t type = rows[size_t(y) * size_t(width + 1)];
        ASSERT_LE(type, 4) << "row " << y;
        for (int x = 0; x < width; ++x) {
            auto at = [&](int ax, int ay) { return ax < 0 || ay < 0 ? 0 : int(px[size_t(ay) * width + ax]); };
            const int a = at(x - 1, y), b = at(x, y - 1), c = at(x - 1, y - 1);
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth : 0;
            px[size_t(y) * width + x] = uint8_t(rows[size_t(y) * size_t(width + 1) + 1 + size_t(x)] + predicted);
        }
    }
    EXPECT_TRUE(px == atlas.pixels) << "the PNG's pixels differ from the compiled-in atlas";
}

}  // namespace
}  // namespace era
