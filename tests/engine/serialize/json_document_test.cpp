// The scene reader's JSON: numbers as the C library reads them, strings decoded
// and checked, and every malformed text refused at the byte where it goes wrong.
#include "engine/serialize/json_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace era {
namespace {

JsonDocument parse(const std::string& text) { return JsonDocument(text, 4096); }

uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Every number form: the value must be the very double strtod gives (the
// fast path for short mantissas included), integers exact to 64 bits.
TEST(JsonDocument, NumbersReadAsTheCLibraryReadsThemAndIntegersStayExact) {
    const char* floats[] = {"0.1", "-0.0", "1.5e3", "3.14159265358979", "1e22", "1e23", "9007199254740993.0",
                            "0.000001234", "1234567890123456789012.5", "2.2250738585072014e-308", "4.9e-324",
                            "1e-400", "-17.25E-2", "18446744073709551616", "-9223372036854775809"};
    for (const char* text : floats) {
        SCOPED_TRACE(text);
        const JsonDocument doc = parse(std::string("[") + text + "]");
        const JsonValue& v = doc.root()[0];
        ASSERT_EQ(v.kind(), JsonKind::Float);
        EXPECT_EQ(bits(v.number()), bits(std::strtod(text, nullptr)));
    }
    const JsonDocument ints = parse("[0, -0, 42, 18446744073709551615, -9223372036854775808, 9223372036854775808]");
    EXPECT_EQ(ints.root()[1].kind(), JsonKind::Integer);
    EXPECT_EQ(bits(ints.root()[1].number()), bits(0.0)) << "-0 is the integer 0";
    EXPECT_EQ(ints.root()[2].unsignedInteger(), 42u);
    EXPECT_EQ(ints.root()[3].unsignedInteger(), UINT64_MAX);
    EXPECT_EQ(ints.root()[4].integer(), INT64_MIN);
    EXPECT_TRUE(ints.root()[5].is_number_unsigned());
    EXPECT_EQ(ints.root()[5].unsignedInteger(), uint64_t(INT64_MAX) + 1);
}

TEST(JsonDocument, StringsAreDecodedAndMembersKeepTheirKeysAndOrder) {
    const JsonDocument doc = parse("\xEF\xBB\xBF{\"b\": \"plain\", \"a\": \"tab\\t \\u00e9 \\ud83d\\ude00 \\\"q\\\" \xC3\xA9\","
                                   " \"n\": null, \"t\": [true, false, {}, []]}");
    const JsonValue& root = doc.root();
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(root[0].key(), "b");
    EXPECT_EQ(root[1].key(), "a");
    EXPECT_EQ(root.find("a")->string(), "tab\t \xC3\xA9 \xF0\x9F\x98\x80 \"q\" \xC3\xA9");
    EXPECT_TRUE(root.find("n")->is_null());
    const JsonValue& t = *root.find("t");
    EXPECT_EQ(t[0].key(), "") << "an array's items have no key, even inside an object";
    EXPECT_TRUE(t[0].boolean());
    EXPECT_EQ(t[2].size(), 0u);
    EXPECT_EQ(root.find("missing"), nullptr);
}

struct Malformed {
    const char* text;
    size_t offset;  // the first byte that cannot be read
    const char* what;
};

TEST(JsonDocument, MalformedTextIsRefusedAtTheByteWhereItGoesWrong) {
    const Malformed cases[] = {
        {"", 0, "unexpected end of the text, expected a value"},
        {"{\"a\": 1,}", 8, "expected a key in quotes"},
        {"[1 2]", 3, "expected ',' or ']'"},
        {"[01]", 2, "expected ',' or ']'"},
        {"[1.]", 3, "expected a digit after '.'"},
        {"[-]", 2, "expected a digit"},
        {"[1e+]", 4, "expected a digit in the exponent"},
        {"[tru]", 4, "in true"},
        {"{\"a\" 1}", 5, "expected ':' after a key"},
        {"{\"a\": 1} x", 9, "after the end of the document"},
        {"[\"ab", 4, "inside a string"},
        {"[\"a\nb\"]", 3, "a control character inside a string"},
        {"[\"\\x\"]", 2, "an unknown escape"},
        {"[\"\\u12G4\"]", 6, "four hexadecimal digits"},
        {"[\"\\udc00\"]", 2, "a lone low surrogate"},
        {"[\"\\ud800x\"]", 8, "a high surrogate must be followed by a low one"},
        {"[\"\xC0\xAF\"]", 2, "ill-formed UTF-8"},
        {"[\"\xED\xA0\x80\"]", 3, "ill-formed UTF-8"},  // an encoded surrogate
        {"[\"\xE2\x82\"]", 4, "ill-formed UTF-8"},
        {"[1, 1e999]", 4, "number out of range: 1e999"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonSyntaxError& e) {
            EXPECT_EQ(e.offset, c.offset);
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

// The place is counted from 1, a column per byte, as editors count it; the
// last line may lack its newline, and the end of the text is a place too.
TEST(JsonDocument, AFailureGivesTheLineAndColumnOfItsByte) {
    const struct {
        const char* text;
        size_t line, column;
    } cases[] = {
        {"[1 2]", 1, 4},
        {"{\n  \"a\": 1,\n  }", 3, 3},
        {"[\n\n\"\xC3\xA9\x01\"]", 3, 4},
        {"{\"a\": [\n", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonSyntaxError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.column, c.column);
        }
    }
}

TEST(JsonDocument, DuplicateKeysAndLongStringsAreRefusedWithTheirPointer) {
    auto refusal = [](const std::string& text, size_t maxString = 4096) {
        try {
            JsonDocument doc(text, maxString);
        } catch (const JsonRefusal& r) {
            return r.where + ": " + r.what();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal("{\"o\": [{\"a\": 1}, {\"b\": 1, \"b\": 2}]}"), "/o/1/b: the key \"b\" appears twice in one object");
    // Past a few dozen members the check goes through a set: the same answer.
    std::string many = "{";
    for (int i = 0; i < 100; ++i) many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    EXPECT_EQ(refusal(many + "\"k7\": 0}"), "/k7: the key \"k7\" appears twice in one object");
    EXPECT_EQ(refusal(many + "\"k100\": 0}"), "accepted");
    EXPECT_EQ(refusal("{\"a\": [\"ok\", \"toolong\"]}", 4), "/a/1: a string longer than 4 bytes");
    EXPECT_EQ(refusal("{\"a\": {\"longkey\": 1}}", 4), "/a: a key longer than 4 bytes");
    EXPECT_EQ(refusal("{\"a\": \"t\\u00e9st\"}", 4), "/a: a string longer than 4 bytes") << "counted decoded";
}

TEST(JsonDocument, NestingAsDeepAsTheInputGoesNeedsNoStackOfItsOwn) {
    const int depth = 100000;
    const JsonDocument doc = parse(std::string(depth, '[') + std::string(depth, ']'));
    const JsonValue* v = &doc.root();
    int levels = 0;
    while (v->is_array() && v->size() == 1) {
        v = &(*v)[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth - 1);
}

}  // namespace
}  // namespace era
