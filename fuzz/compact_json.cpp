// compact_json.cpp - writes a JSON file without its whitespace, for the fuzzer's
// seeds: the same document in a third of the bytes, so each mutation of the
// main scene costs a third as much to run. Usage: era_compact_json IN OUT
// [--scene] (a file that is not JSON is copied as it is). With --scene, a file
// of templates (a level) that names no scene gets one: the fuzzer's input is
// a scene, and without a name its mutations stopped at the top, never reaching
// the level's components.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "--scene")) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (argc == 4 && doc.is_object() && !doc.contains("scene")) doc["scene"] = "Level";
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << (doc.is_discarded() ? text : doc.dump());
    return out ? 0 : 1;
}
