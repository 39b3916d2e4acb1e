// bake_font.cpp - bakes a TrueType font into a C++ include the renderer compiles in.
//
//   bake_font FONT.ttf OUT.inc [ATLAS.png]
//
// Each glyph is stored as a signed distance field (stb_truetype's SDF), so one
// small atlas stays crisp from a 20-pixel button label to a gate's text filling
// the screen. The output defines, for a file that has declared `BakedGlyph` and
// `BakedKern` (engine/render/gl/font.cpp):
//   kAtlasWidth, kAtlasHeight               8-bit distance atlas, row 0 at the top
//   kAtlasDeflated[]                        the atlas compressed: each pixel less the
//                                           clamped gradient prediction l + u - ul
//                                           (mod 256), raw deflate (zlib, level 9)
//   kEmPixels                               em size the glyphs were baked at
//   kAscent, kDescent, kLineGap             font metrics in atlas pixels (descent < 0)
//   kSdfOnEdge, kSdfPixelRange              value on the outline, and atlas pixels of
//                                           distance from 0 to 255
//   kGlyphs[], kKerns[]                     per-glyph boxes and advances; kerning pairs
// With ATLAS.png the same pixels also go to an 8-bit grey PNG, which the browser
// build serves beside its page: the browser decodes it natively, off the main
// thread, while the module downloads. PNG's own row filters do the prediction's
// work there; each row takes the one that deflates shortest after the rows before.
// It runs on the build machine only (a host tool, also for the browser build).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float kEmPixels = 24.0f;
constexpr int kPadding = 3;
constexpr unsigned char kOnEdge = 128;
constexpr int kAtlasWidth = 512;

// Printable ASCII, a few symbols the interface may show, and whatever upper-casing
// makes of a Latin-1 or Latin Extended-A name (names are shown in upper case):
// those blocks' capitals, ĸ (which has none) and the ʼ of ŉ → ʼN. Missing ones
// are skipped.
std::vector<int> wantedCodepoints() {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    for (int c : {0x00B0, 0x00B7, 0x00D7}) cps.push_back(c);
    for (int c = 0x00C0; c <= 0x00DE; ++c)
        if (c != 0x00D7) cps.push_back(c);
    cps.push_back(0x00E9);
    // Latin Extended-A pairs capital and small letter, capital first, except
    // U+0139..U+0148 and U+0179..U+017E where the pairs start one later.
    for (int c = 0x0100; c <= 0x017F; ++c) {
        const bool shifted = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        const bool capital = c == 0x0178 || (shifted ? c % 2 == 1 : c % 2 == 0 && c < 0x0178);
        if (capital || c == 0x0138) cps.push_back(c);
    }
    for (int c : {0x02BC, 0x2026, 0x2190, 0x2192, 0x2605, 0x2665, 0x2713, 0x2717}) cps.push_back(c);
    std::sort(cps.begin(), cps.end());  // the renderer looks glyphs up by halving
    return cps;
}

struct Glyph {
    int codepoint = 0;
    int glyphIndex = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int xoff = 0, yoff = 0;
    float advance = 0.0f;
    std::vector<unsigned char> pixels;
};

bool readFile(const char* path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return !out.empty();
}

// Written to a temporary name first, so an interrupted build never leaves half a file.
bool writeFile(const char* path, const std::string& bytes) {
    std::string tmp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), path) != 0) {
        std::fprintf(stderr, "bake_font: %s: cannot write\n", path);
        return false;
    }
    return true;
}

void putU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void putChunk(std::string& out, const char type[4], const std::string& data) {
    putU32(out, uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    putU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A grey, 8-bit, non-interlaced PNG with no colour chunks (no gAMA, sRGB or
// iCCP), so a browser has nothing to convert: it decodes to the bytes given.
bool atlasPng(const std::vector<unsigned char>& px, int width, int height, std::string& png) {
    auto at = [&](int x, int y) { return x < 0 || y < 0 ? 0 : int(px[size_t(y) * width + x]); };
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    auto filtered = [&](int type, int y) {
        std::vector<unsigned char> row(size_t(width) + 1);
        row[0] = (unsigned char)type;
        for (int x = 0; x < width; ++x) {
            const int a = at(x - 1, y), b = at(x, y - 1), c = at(x - 1, y - 1);
            const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
            row[size_t(x) + 1] = (unsigned char)((at(x, y) - predicted) & 0xFF);
        }
        return row;
    };
    std::vector<unsigned char> packed(compressBound(uLong(px.size() + size_t(height))) + 64);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Each filter is tried on a copy of the stream so far, finished: the
        // shortest whole stream wins the row.
        std::vector<unsigned char> best;
        uLong bestSize = 0;
        for (int type = 0; type <= 4 && ok; ++type) {
            std::vector<unsigned char> row = filtered(type, y);
            std::vector<unsigned char> scratch(packed.size());
            z_stream trial{};
            ok = deflateCopy(&trial, &z) == Z_OK;
            if (!ok) break;
            trial.next_in = row.data();
            trial.avail_in = uInt(row.size());
            trial.next_out = scratch.data();
            trial.avail_out = uInt(scratch.size());
            ok = deflate(&trial, Z_FINISH) == Z_STREAM_END;
            if (ok && (best.empty() || trial.total_out < bestSize)) {
                best = std::move(row);
                bestSize = trial.total_out;
            }
            deflateEnd(&trial);
        }
        if (!ok) break;
        z.next_in = best.data();
        z.avail_in = uInt(best.size());
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (!ok) return false;

    png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putU32(header, uint32_t(width));
    putU32(header, uint32_t(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, filters per row, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", std::string(packed.begin(), packed.end()));
    putChunk(png, "IEND", "");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bake_font FONT.ttf OUT.inc [ATLAS.png]\n");
        return 2;
    }
    std::vector<unsigned char> ttf;
    if (!readFile(argv[1], ttf)) {
        std::fprintf(stderr, "bake_font: %s: cannot read the font file\n", argv[1]);
        return 1;
    }
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "bake_font: %s: not a TrueType font stb_truetype can read\n", argv[1]);
        return 1;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, kEmPixels);
    const float pixelRange = float(kOnEdge) / float(kPadding);

    std::vector<Glyph> glyphs;
    for (int cp : wantedCodepoints()) {
        int index = stbtt_FindGlyphIndex(&font, cp);
        if (index == 0 && cp != ' ') continue;
        Glyph g;
        g.codepoint = cp;
        g.glyphIndex = index;
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&font, index, &advance, &lsb);
        g.advance = advance * scale;
        unsigned char* sdf = stbtt_GetGlyphSDF(&font, scale, index, kPadding, kOnEdge, pixelRange,
                                               &g.w, &g.h, &g.xoff, &g.yoff);
        if (sdf) {
            g.pixels.assign(sdf, sdf + g.w * g.h);
            stbtt_FreeSDF(sdf, nullptr);
        } else {
            g.w = g.h = 0;  // blank glyph such as the space
        }
        glyphs.push_back(std::move(g));
    }

    // Shelf packing, tallest first, one pixel of clear gutter between glyphs.
    std::vector<Glyph*> order;
    for (auto& g : glyphs) order.push_back(&g);
    std::sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->h > b->h; });
    int penX = 1, penY = 1, shelf = 0;
    for (Glyph* g : order) {
        if (g->w == 0) continue;
        if (penX + g->w + 1 > kAtlasWidth) {
            penX = 1;
            penY += shelf + 1;
            shelf = 0;
        }
        g->x = penX;
        g->y = penY;
        penX += g->w + 1;
        shelf = std::max(shelf, g->h);
    }
    // Only the rows in use: OpenGL ES 3 takes any texture size, and every row
    // is a row of the browser download.
    const int height = (penY + shelf + 1 + 3) / 4 * 4;
    std::vector<unsigned char> atlas(size_t(kAtlasWidth) * height, 0);
    for (const auto& g : glyphs)
        for (int row = 0; row < g.h; ++row)
            std::copy_n(&g.pixels[size_t(row) * g.w], g.w, &atlas[size_t(g.y + row) * kAtlasWidth + g.x]);

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);

    std::string out;
    char line[1024];
    const char* base = argv[1];
    for (const char* p = argv[1]; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    out += "// Generated by tools/bake_font.cpp from ";
    out += base;
    out += "; do not edit.\n";
    std::snprintf(line, sizeof line,
                  "[[maybe_unused]] constexpr int kAtlasWidth = %d;\n[[maybe_unused]] constexpr int kAtlasHeight = %d;\n"
                  "[[maybe_unused]] constexpr float kEmPixels = %.1ff;\n[[maybe_unused]] constexpr float kAscent = %.4ff;\n"
                  "[[maybe_unused]] constexpr float kDescent = %.4ff;\n[[maybe_unused]] constexpr float kLineGap = %.4ff;\n"
                  "[[maybe_unused]] constexpr float kSdfOnEdge = %.6ff;\n[[maybe_unused]] constexpr float kSdfPixelRange = %.6ff;\n",
                  kAtlasWidth, height, kEmPixels, ascent * scale, descent * scale, lineGap * scale,
                  kOnEdge / 255.0f, 255.0f / pixelRange);
    out += line;
    out += "constexpr BakedGlyph kGlyphs[] = {\n";
    for (const auto& g : glyphs) {
        std::snprintf(line, sizeof line, "    {%d, %d, %d, %d, %d, %d, %d, %.4ff},\n", g.codepoint,
                      g.x, g.y, g.w, g.h, g.xoff, g.yoff, g.advance);
        out += line;
    }
    out += "};\nconstexpr BakedKern kKerns[] = {\n";
    size_t kerns = 0;
    for (const auto& a : glyphs)
        for (const auto& b : glyphs) {
            int k = stbtt_GetGlyphKernAdvance(&font, a.glyphIndex, b.glyphIndex);
            if (k == 0 || a.codepoint > 126 || b.codepoint > 126) continue;
            std::snprintf(line, sizeof line, "    {%d, %d, %.4ff},\n", a.codepoint, b.codepoint,
                          k * scale);
            out += line;
            ++kerns;
        }
    if (kerns == 0) out += "    {0, 0, 0.0f},\n";  // keeps the array non-empty
    // A distance field is nearly planar: the gradient prediction leaves mostly
    // zeros, which deflate to a fraction of the pixels.
    std::vector<unsigned char> residual(atlas.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kAtlasWidth; ++x) {
            auto at = [&](int px, int py) { return px < 0 || py < 0 ? 0 : int(atlas[size_t(py) * kAtlasWidth + px]); };
            const int predicted = std::clamp(at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1), 0, 255);
            residual[size_t(y) * kAtlasWidth + x] = (unsigned char)((at(x, y) - predicted) & 0xFF);
        }
    std::vector<unsigned char> packed(compressBound(uLong(residual.size())) + 64);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fprintf(stderr, "bake_font: zlib will not start\n");
        return 1;
    }
    z.next_in = residual.data();
    z.avail_in = uInt(residual.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        std::fprintf(stderr, "bake_font: cannot compress the atlas\n");
        return 1;
    }
    packed.resize(z.total_out);
    deflateEnd(&z);
    out += "};\n";
    // [[maybe_unused]]: the browser build reads the PNG and never this array,
    // which is then not in its module.
    out += "[[maybe_unused]] constexpr unsigned char kAtlasDeflated[] = {\n";
    for (size_t i = 0; i < packed.size(); ++i) {
        std::snprintf(line, sizeof line, "%u,", unsigned(packed[i]));
        out += line;
        if (i % 32 == 31) out += '\n';
    }
    out += "};\n";
    if (argc == 4) {
        std::string png;
        if (!atlasPng(atlas, kAtlasWidth, height, png)) {
            std::fprintf(stderr, "bake_font: cannot compress the atlas as a PNG\n");
            return 1;
        }
        if (!writeFile(argv[3], png)) return 1;
    }
    return writeFile(argv[2], out) ? 0 : 1;
}
