// upperCase: Unicode's full upper-case mapping, from the table of cases the
// browser test runs against the web build too (fixtures/text/upper_case.json).
#include "engine/text/upper_case.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Checks era::upperCase against a JSON table and then against its own per-code-point function.
// Entries under "text" are compared directly as UTF-8 strings, while those under "bytes" are
// written in hex, since JSON text cannot carry malformed UTF-8, and pass through fromHex and
// toHex. The last test needs no table: it encodes each scalar value with utf8 and checks
// properties of the result.
nlohmann::json cases() {
    return nlohmann::json::parse(
        era::testing::readBytes(std::string(ERA_FIXTURE_DIR) + "/text/upper_case.json"));
}

// Reads whitespace-separated hex numbers, so "C3 28" gives the two bytes 0xC3 and 0x28. The target
// is an unsigned because extracting into a char would take a single character instead of a number.
std::string fromHex(const std::string& hex) {
    std::istringstream in(hex);
    std::string out;
    unsigned byte;
    while (in >> std::hex >> byte) out += char(byte);
    return out;
}

// Writes upper-case pairs with one space between them, the form the table's expected strings must
// have. The buffer just fits a space, two digits and the terminator. Looping over unsigned char
// keeps 0xC3 from being sign-extended and printed as FFFFFFC3.
std::string toHex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

// U+00DF takes the two-byte branch: 0xDF >> 6 is 3, giving C3, and the low six bits 1F give 9F.
// Surrogates are not rejected here, so the caller has to skip them.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(UpperCase, FollowsTheTableOfCases) {
    const nlohmann::json table = cases();
    ASSERT_FALSE(table["text"].empty());
    for (const auto& c : table["text"]) {
        EXPECT_EQ(era::upperCase(c["input"].get<std::string>()), c["expected"].get<std::string>())
            << c["what"].get<std::string>();
    }
}

TEST(UpperCase, PassesBytesThatAreNotUtf8ThroughUnchanged) {
    const nlohmann::json table = cases();
    ASSERT_FALSE(table["bytes"].empty());
    for (const auto& c : table["bytes"]) {
        const std::string input = fromHex(c["input"].get<std::string>());
        EXPECT_EQ(toHex(era::upperCase(input)), c["expected"].get<std::string>())
            << c["what"].get<std::string>();
    }
}

// Every scalar value, alone and between letters: the result is a non-empty run
// of whole code points (so each mapping was encoded in full) and upper-casing
// it again changes nothing.
TEST(UpperCase, EveryCodePointMapsToWholeUpperCaseText) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string upper = era::upperCase("a" + utf8(cp) + "z");
        ASSERT_GE(upper.size(), 3u) << std::hex << uint32_t(cp);
        ASSERT_EQ(upper.front(), 'A') << std::hex << uint32_t(cp);
        ASSERT_EQ(upper.back(), 'Z') << std::hex << uint32_t(cp);
        ASSERT_EQ(era::upperCase(upper), upper) << std::hex << uint32_t(cp);
        // A full mapping yields up to three code points. U+00DF gives two, S and S, so the whole
        // string must be "ASSZ".
        char32_t out[3];
        const int n = era::upperCaseCodepoint(cp, out);
        ASSERT_TRUE(n >= 1 && n <= 3) << std::hex << uint32_t(cp);
        std::string encoded;
        for (int k = 0; k < n; ++k) encoded += utf8(out[k]);
        ASSERT_EQ(upper, "A" + encoded + "Z") << std::hex << uint32_t(cp);
    }
    EXPECT_STRNE(era::caseDataVersion(), "");
}

}  // namespace
