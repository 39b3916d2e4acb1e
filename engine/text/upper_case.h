// upper_case.h - Unicode's full upper-case mapping of UTF-8 text.
//
//   upperCase("Straße") == "STRASSE", upperCase("Années folles") == "ANNÉES FOLLES"
//
// Every code point takes its full upper-case mapping: UnicodeData's simple one,
// or SpecialCasing's unconditional one-to-many one (ß → SS, ﬁ → FI, ŉ → ʼN).
// Mappings that depend on a language (Turkish, Lithuanian) or on the letters
// around (final sigma is a lower-case rule) are not applied, so a name reads
// the same on every machine. The table is generated while building from the
// Unicode Character Database (tools/bake_case_table.cpp), for the native and
// the browser build alike.
//
// Bytes that are not well-formed UTF-8 (stray continuation bytes, truncated,
// overlong or surrogate sequences, code points past U+10FFFF) are copied
// through unchanged, one byte at a time: a damaged name keeps its bytes, and
// nothing is read past the end of the text.
#pragma once

#include <string>
#include <string_view>

namespace era {

std::string upperCase(std::string_view utf8);

// The full mapping of one code point into `out`; returns how many (1 to 3).
int upperCaseCodepoint(char32_t cp, char32_t out[3]);

// The name of the case data the table was made from, e.g. "SpecialCasing-15.0.0.txt".
const char* caseDataVersion();

}  // namespace era
