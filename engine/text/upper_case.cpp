#include "engine/text/upper_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace era {

namespace {

struct CaseRun {
    uint32_t first;
    uint16_t count;
    uint8_t step;
    int32_t delta;
};

struct CaseSpecial {
    uint32_t codepoint;
    char32_t upper[3];  // 0-padded
};

#include "case_table.inc"

// The length of the well-formed UTF-8 sequence at s[i] and its code point, or 0.
size_t decode(std::string_view s, size_t i, char32_t& cp) {
    auto at = [&](size_t k) { return uint32_t(static_cast<unsigned char>(s[k])); };
    const uint32_t b0 = at(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t length;
    uint32_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;       // overlong
        if (b0 == 0xED) high = 0x9F;      // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;       // overlong
        if (b0 == 0xF4) high = 0x8F;      // past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    const uint32_t b1 = at(i + 1);
    if (b1 < low || b1 > high) return 0;
    uint32_t value = (b0 & (0x7Fu >> length)) << 6 | (b1 & 0x3F);
    for (size_t k = 2; k < length; ++k) {
        const uint32_t b = at(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        value = value << 6 | (b & 0x3F);
    }
    cp = value;
    return length;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int upperCaseCodepoint(char32_t cp, char32_t out[3]) {
    if (cp >= 'a' && cp <= 'z') {
        out[0] = cp - 'a' + 'A';
        return 1;
    }
    out[0] = cp;
    if (cp < 0x80) return 1;
    auto special = std::lower_bound(std::begin(kUpperSpecial), std::end(kUpperSpecial), cp,
                                    [](const CaseSpecial& s, char32_t c) { return s.codepoint < c; });
    if (special != std::end(kUpperSpecial) && special->codepoint == cp) {
        int n = 0;
        while (n < 3 && special->upper[n]) {
            out[n] = special->upper[n];
            ++n;
        }
        return n;
    }
    // The last run starting at or before cp; runs never overlap.
    auto run = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), cp,
                                [](char32_t c, const CaseRun& r) { return c < r.first; });
    if (run == std::begin(kUpperRuns)) return 1;
    --run;
    const uint32_t offset = uint32_t(cp) - run->first;
    if (offset % run->step == 0 && offset / run->step < run->count) {
        out[0] = char32_t(int64_t(cp) + run->delta);
    }
    return 1;
}

std::string upperCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            ++i;
            continue;
        }
        char32_t cp;
        const size_t length = decode(utf8, i, cp);
        if (length == 0) {
            out += c;  // not UTF-8: kept as it is
            ++i;
            continue;
        }
        char32_t upper[3];
        const int n = upperCaseCodepoint(cp, upper);
        for (int k = 0; k < n; ++k) encode(upper[k], out);
        i += length;
    }
    return out;
}

const char* caseDataVersion() { return kCaseDataVersion; }

}  // namespace era
