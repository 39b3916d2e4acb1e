// The baked interface font against what the game writes with it: every letter a
// Latin-1 or Latin Extended-A name becomes once upper-cased has a glyph of its own.
#include "engine/render/gl/font.h"
#include "engine/text/upper_case.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace era {
namespace {

std::vector<GlyphQuad> layout(const std::string& text) {
    std::vector<GlyphQuad> quads;
    layoutText(text, 1.0f, TextAlign::Center, 10.0f, quads);
    return quads;
}

std::string utf8(char32_t c) {  // below U+10000 is enough here
    if (c < 0x80) return std::string(1, char(c));
    if (c < 0x800) return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    return {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
}

TEST(Font, DrawsEveryUpperCaseLetterOfLatinNames) {
    const GlyphQuad fallback = layout("?").at(0);
    auto drawn = [&](const std::vector<GlyphQuad>& quads, size_t glyphs) {
        if (quads.size() != glyphs) return false;
        for (const GlyphQuad& q : quads) {
            if (q.uvMin == fallback.uvMin) return false;
        }
        return true;
    };
    std::string missing;
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        if (cp == 0xD7 || cp == 0xF7) continue;  // × and ÷ are not letters
        char32_t upper[3];
        const int n = upperCaseCodepoint(cp, upper);
        for (int k = 0; k < n; ++k) {
            if (!drawn(layout(utf8(upper[k])), 1)) {
                char name[16];
                std::snprintf(name, sizeof name, " U+%04X", unsigned(upper[k]));
                missing += name;
            }
        }
    }
    EXPECT_EQ(missing, "") << "drawn as '?' or not at all";
    // "ANNÉES FOLLES, STRASSE, ŁÓDŹ": 25 glyphs (spaces draw none).
    EXPECT_TRUE(drawn(layout(upperCase("Années folles, Straße, Łódź")), 25));
}

}  // namespace
}  // namespace era
