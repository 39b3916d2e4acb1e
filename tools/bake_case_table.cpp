// bake_case_table.cpp - turns Unicode's case data into a compact C++ include.
//
//   bake_case_table UnicodeData.txt SpecialCasing.txt OUT.inc
//
// The full upper-case mapping is UnicodeData's simple mapping (field 12),
// overridden by SpecialCasing's unconditional entries (those without a language
// or context condition), which may map one code point to up to three. The
// output defines, for a file that has declared `CaseRun` and `CaseSpecial`
// (engine/core/text_case.cpp):
//   kUpperRuns[]      sorted runs {first, count, step, delta}: the code points
//                     first, first + step, ... (count of them) map to cp + delta
//   kUpperSpecial[]   sorted {cp, {up to three code points, 0-padded}}
//   kCaseDataVersion  the SpecialCasing file's own name line, e.g. "SpecialCasing-15.0.0.txt"
// Runs of step 1 and 2 cover the alphabets and the alternating Latin and
// Cyrillic blocks, so some 1,400 mappings take a few hundred entries.
// It runs on the build machine only (a host tool, also for the browser build).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';')) out.push_back(field);
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<long> codepoints(const std::string& field) {
    std::vector<long> out;
    std::istringstream in(field);
    std::string hex;
    while (in >> hex) out.push_back(std::strtol(hex.c_str(), nullptr, 16));
    return out;
}

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bake_case_table: %s\n", what.c_str());
    std::exit(1);
}

struct Run {
    long first, count, step, delta;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bake_case_table UnicodeData.txt SpecialCasing.txt OUT.inc\n");
        return 2;
    }
    std::map<long, long> simple;  // cp -> upper, only where they differ
    {
        std::ifstream in(argv[1]);
        if (!in) die(std::string(argv[1]) + ": cannot read");
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f = splitFields(line);
            if (f.size() < 13 || trim(f[12]).empty()) continue;
            long cp = std::strtol(f[0].c_str(), nullptr, 16);
            long up = std::strtol(f[12].c_str(), nullptr, 16);
            if (up != cp) simple[cp] = up;
        }
        if (simple.empty()) die(std::string(argv[1]) + ": no upper-case mappings found");
    }
    std::map<long, std::vector<long>> special;
    std::string version;
    {
        std::ifstream in(argv[2]);
        if (!in) die(std::string(argv[2]) + ": cannot read");
        std::string line;
        while (std::getline(in, line)) {
            if (version.empty() && line.rfind("# SpecialCasing-", 0) == 0) version = trim(line.substr(2));
            std::string data = line.substr(0, line.find('#'));
            std::vector<std::string> f = splitFields(data);
            if (f.size() < 4) continue;
            if (f.size() >= 5 && !trim(f[4]).empty()) continue;  // language or context condition
            long cp = std::strtol(f[0].c_str(), nullptr, 16);
            std::vector<long> up = codepoints(f[3]);
            if (up.empty() || up.size() > 3) die("unexpected upper mapping for " + trim(f[0]));
            if (up.size() == 1) {
                // A one-to-one full mapping replaces the simple one.
                if (up[0] == cp) simple.erase(cp); else simple[cp] = up[0];
            } else {
                special[cp] = up;
                simple.erase(cp);
            }
        }
        if (special.empty()) die(std::string(argv[2]) + ": no unconditional mappings found");
    }

    // Consecutive mapped code points (in order) with the same delta and the same
    // distance form one run; no other mapped code point lies inside a run's span.
    std::vector<std::pair<long, long>> mapped(simple.begin(), simple.end());
    std::vector<Run> runs;
    for (size_t i = 0; i < mapped.size();) {
        const long delta = mapped[i].second - mapped[i].first;
        Run run{mapped[i].first, 1, 1, delta};
        if (i + 1 < mapped.size()) {
            const long step = mapped[i + 1].first - mapped[i].first;
            if (step <= 2 && mapped[i + 1].second - mapped[i + 1].first == delta) {
                run.step = step;
                size_t j = i + 1;
                while (j < mapped.size() && mapped[j].first - mapped[j - 1].first == step &&
                       mapped[j].second - mapped[j].first == delta && run.count < 65535) {
                    ++run.count;
                    ++j;
                }
            }
        }
        runs.push_back(run);
        i += size_t(run.count);
    }

    std::ostringstream out;
    out << "// Generated by bake_case_table from UnicodeData.txt and " << version
        << " (Unicode Character Database). Do not edit.\n";
    out << "constexpr const char* kCaseDataVersion = \"" << version << "\";\n";
    out << "constexpr CaseRun kUpperRuns[] = {\n";
    for (const Run& r : runs) {
        out << "    {0x" << std::hex << r.first << std::dec << ", " << r.count << ", " << r.step << ", "
            << r.delta << "},\n";
    }
    out << "};\nconstexpr CaseSpecial kUpperSpecial[] = {\n";
    for (const auto& [cp, up] : special) {
        out << "    {0x" << std::hex << cp << ", {";
        for (size_t k = 0; k < 3; ++k) out << (k ? ", " : "") << "0x" << (k < up.size() ? up[k] : 0);
        out << std::dec << "}},\n";
    }
    out << "};\n";

    std::ofstream file(argv[3], std::ios::binary);
    file << out.str();
    if (!file) die(std::string(argv[3]) + ": cannot write");
    std::printf("bake_case_table: %zu mappings in %zu runs, %zu multi-character mappings (%s)\n",
                mapped.size(), runs.size(), special.size(), version.c_str());
    return 0;
}
