#include "engine/render/gl/font.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include "engine/render/gl/inflate.h"
#endif

#include <algorithm>

namespace era {

namespace {

struct BakedGlyph {
    int codepoint;
    int x, y, w, h;  // atlas rectangle
    int xoff, yoff;  // from the pen on the baseline to the rectangle's top-left, y down
    float advance;
};

struct BakedKern {
    int first, second;
    float adjust;
};

#include "font_atlas.inc"

const BakedGlyph* findGlyph(uint32_t codepoint) {
    auto it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), codepoint,
                               [](const BakedGlyph& g, uint32_t cp) { return uint32_t(g.codepoint) < cp; });
    if (it != std::end(kGlyphs) && uint32_t(it->codepoint) == codepoint) return &*it;
    return nullptr;
}

const BakedGlyph& glyphOrFallback(uint32_t codepoint) {
    if (const BakedGlyph* g = findGlyph(codepoint)) return *g;
    return *findGlyph('?');
}

float kerning(uint32_t a, uint32_t b) {
    if (a > 126 || b > 126) return 0.0f;
    auto key = [](const BakedKern& k) { return (uint32_t(k.first) << 8) | uint32_t(k.second); };
    uint32_t want = (a << 8) | b;
    auto it = std::lower_bound(std::begin(kKerns), std::end(kKerns), want,
                               [&](const BakedKern& k, uint32_t w) { return key(k) < w; });
    return it != std::end(kKerns) && key(*it) == want ? it->adjust : 0.0f;
}

// Decodes one UTF-8 sequence; malformed bytes come back as U+FFFD one at a time.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint32_t(static_cast<unsigned char>(s[k])); };
    uint32_t c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) > s.size()) return 0xFFFD;
    uint32_t cp = c & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) {
        uint32_t b = byte(i);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Walks one line, calling `emit(glyph, penX)` for each glyph; returns its width.
template <class Emit>
float walkLine(std::string_view line, Emit&& emit) {
    float pen = 0.0f;
    uint32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        uint32_t cp = nextCodepoint(line, i);
        if (cp == '\r') continue;
        if (previous) pen += kerning(previous, cp);
        const BakedGlyph& g = glyphOrFallback(cp);
        emit(g, pen);
        pen += g.advance;
        previous = cp;
    }
    return pen;
}

template <class Line>
void forEachLine(std::string_view text, Line&& fn) {
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {

// The image is dropped once uploaded: WebGL keeps its own copy.
EM_JS(int, era_upload_page_font_atlas, (unsigned texture, int width, int height), {
    var image = Module['eraFontAtlas'];
    if (!image || image.width != width || image.height != height) return 0;
    GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[texture]);
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.R8, width, height, 0, GLctx.RED, GLctx.UNSIGNED_BYTE, image);
    if (image.close) image.close();
    delete Module['eraFontAtlas'];
    return 1;
});

}  // namespace

bool uploadPageFontAtlas(unsigned texture) {
    return era_upload_page_font_atlas(texture, kAtlasWidth, kAtlasHeight) != 0;
}
#else
// The baker stores each pixel less the gradient prediction from its left, upper
// and upper-left neighbours (mod 256), deflated: a distance field is nearly
// planar, so what is left is mostly zeros and compresses several times better.
FontAtlas fontAtlas() {
    FontAtlas atlas;
    std::vector<unsigned char> px(size_t(kAtlasWidth) * kAtlasHeight);
    if (!inflateRaw(kAtlasDeflated, sizeof kAtlasDeflated, px.data(), px.size())) return atlas;
    for (int y = 0; y < kAtlasHeight; ++y) {
        unsigned char* row = &px[size_t(y) * kAtlasWidth];
        const unsigned char* up = y > 0 ? row - kAtlasWidth : nullptr;
        for (int x = 0; x < kAtlasWidth; ++x) {
            const int l = x > 0 ? row[x - 1] : 0, u = up ? up[x] : 0, ul = up && x > 0 ? up[x - 1] : 0;
            row[x] = static_cast<unsigned char>(row[x] + std::clamp(l + u - ul, 0, 255));
        }
    }
    atlas.width = kAtlasWidth;
    atlas.height = kAtlasHeight;
    atlas.pixels = std::move(px);
    return atlas;
}
#endif

float fontSdfOnEdge() { return kSdfOnEdge; }

float fontLineHeight() { return (kAscent - kDescent + kLineGap) / kEmPixels; }

float measureText(std::string_view text, float fontSize) {
    float widest = 0.0f;
    forEachLine(text, [&](std::string_view line) {
        widest = std::max(widest, walkLine(line, [](const BakedGlyph&, float) {}));
    });
    return widest * fontSize / kEmPixels;
}

void layoutText(std::string_view text, float fontSize, TextAlign align, float boxWidth,
                std::vector<GlyphQuad>& out) {
    const float scale = fontSize / kEmPixels;
    const float lineHeight = (kAscent - kDescent + kLineGap) * scale;
    int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
    // The block of lines is centred on the box; each line box spans ascent to descent.
    float baseline = 0.5f * float(lines) * lineHeight - kAscent * scale;
    forEachLine(text, [&](std::string_view line) {
        float width = walkLine(line, [](const BakedGlyph&, float) {}) * scale;
        float left = align == TextAlign::Left    ? -0.5f * boxWidth
                     : align == TextAlign::Right ? 0.5f * boxWidth - width
                                                 : -0.5f * width;
        walkLine(line, [&](const BakedGlyph& g, float pen) {
            if (g.w == 0) return;
            GlyphQuad q;
            q.min = {left + (pen + float(g.xoff)) * scale, baseline - float(g.yoff + g.h) * scale};
            q.max = {q.min.x + float(g.w) * scale, baseline - float(g.yoff) * scale};
            q.uvMin = {float(g.x) / kAtlasWidth, float(g.y) / kAtlasHeight};
            q.uvMax = {float(g.x + g.w) / kAtlasWidth, float(g.y + g.h) / kAtlasHeight};
            out.push_back(q);
        });
        baseline -= lineHeight;
    });
}

}  // namespace era
