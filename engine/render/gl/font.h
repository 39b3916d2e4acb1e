// font.h - the interface font baked at build time, and text layout with it.
//
// The atlas holds signed distance fields (tools/bake_font.cpp); layoutText
// turns a UTF-8 string into glyph quads in a box's own units, so the same
// layout serves canvas labels (canvas units) and world texts (world units).
// Characters the font lacks are drawn as '?'.
#pragma once

#include "engine/core/render_frame.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace era {

#ifdef __EMSCRIPTEN__
// The browser build carries no atlas: the page has the browser decode
// font_atlas.png (web/index.html) and leaves the image as Module.eraFontAtlas.
// This makes it level 0 of `texture` (R8, from JavaScript: the pixels never
// enter the module); false if the page has no image of the atlas' size.
bool uploadPageFontAtlas(unsigned texture);
#else
struct FontAtlas {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 8-bit distance, row 0 at the top
};
// Unpacks the atlas the program carries compressed; empty pixels if it does not unpack.
FontAtlas fontAtlas();
#endif

// The atlas value on a glyph's outline (0..1).
float fontSdfOnEdge();

// Height of one line, for a font size of 1 (the font size is the em size).
float fontLineHeight();

struct GlyphQuad {
    glm::vec2 min, max;      // box units, y up, origin at the box centre
    glm::vec2 uvMin, uvMax;  // atlas coordinates of the glyph (uv y down)
};

// Lays out `text` (lines split at '\n') centred vertically on the box centre,
// each line aligned inside a box `boxWidth` wide. Appends to `out`.
void layoutText(std::string_view text, float fontSize, TextAlign align, float boxWidth,
                std::vector<GlyphQuad>& out);

// Width of the widest line, in the same units as fontSize.
float measureText(std::string_view text, float fontSize);

}  // namespace era
