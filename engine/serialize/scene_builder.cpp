#include "engine/serialize/scene_builder.h"

#include "engine/core/transform.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace era {

const char* jsonKindName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "true or false";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "a number";
        default: return "something else";
    }
}

bool jsonToFloat(const nlohmann::json& j, float& out) {
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

void JsonFieldReader::read(const nlohmann::json& j, const std::string& p, glm::quat& v,
                           const char*) {
    glm::vec3 euler;
    readVec<3>(j, p, &euler.x);
    v = Transform::fromEuler(euler);
}

namespace {

}  // namespace

// A file parsed by the last build, and parsed again only if its text
// changed: a reload ("next level", "restart") rereads the same files, and
// parsing is over half the cost of building them.
struct SceneFileCache::Files {
    struct ParsedFile {
        std::string text;
        std::shared_ptr<const nlohmann::json> doc;
        uint64_t build = 0;  // the last build that used it
    };
    std::mutex mutex;
    std::map<std::string, ParsedFile> files;
    uint64_t builds = 0;
};

SceneFileCache::SceneFileCache() : files_(std::make_unique<Files>()) {}
SceneFileCache::~SceneFileCache() = default;

void SceneFileCache::forget() {
    std::lock_guard<std::mutex> lock(files_->mutex);
    files_->files.clear();
}

namespace {

struct Builder {
    const ComponentRegistry& registry;
    BuiltScene scene;
    std::vector<JsonFieldReader::PendingRef> refs;
    std::vector<std::string> fileStack;  // the files being read, as identity() keys
    std::set<std::string> includedFiles;
    std::vector<std::unique_ptr<JsonFieldReader>> readers;

    // One spelling per file, however a scene or an include names it.
    static std::string identity(const std::string& path) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(path, ec);
        return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
    }

    using ParsedFile = SceneFileCache::Files::ParsedFile;
    SceneFileCache::Files* parsed = nullptr;  // none: every file is parsed
    uint64_t build = 0;  // this build's number in the cache

    std::shared_ptr<const nlohmann::json> parse(const std::string& text, const std::string& file) {
        if (!parsed) return std::make_shared<const nlohmann::json>(parseText(text, file));
        SceneFileCache::Files& cache = *parsed;
        {
            std::lock_guard<std::mutex> lock(cache.mutex);
            if (build == 0) build = ++cache.builds;
            auto it = cache.files.find(file);
            if (it != cache.files.end() && it->second.text == text) {
                it->second.build = build;
                return it->second.doc;
            }
        }
        auto doc = std::make_shared<const nlohmann::json>(parseText(text, file));
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.files[file] = ParsedFile{text, doc, build};
        return doc;
    }
    // Forgets the files this build did not use.
    void trimParseCache() {
        if (!parsed) return;
        SceneFileCache::Files& cache = *parsed;
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto it = cache.files.begin(); it != cache.files.end();) {
            it = it->second.build == build ? std::next(it) : cache.files.erase(it);
        }
    }

    // "line 3, column 7" for a byte offset, counted from 1 as editors do.
    static std::string lineAndColumn(const std::string& text, size_t offset) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    static bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    // A character that can continue a number or a literal ("true", "1e5").
    static bool isWordChar(char c) {
        return !isJsonSpace(c) && c != '{' && c != '}' && c != '[' && c != ']' && c != ':' &&
               c != ',' && c != '"';
    }

    // The text without whitespace outside strings. The content files are
    // pretty-printed, nearly two thirds whitespace, and the parser pays per
    // character; dropping it first costs less. A run between two number or
    // literal characters keeps one space, so "[1 2]" stays invalid.
    static std::string withoutWhitespace(const std::string& text) {
        std::string out(text.size(), '\0');
        char* o = out.data();
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            char c = *p;
            if (c == '"') {
                const char* start = p++;
                while (p < end && *p != '"') p += *p == '\\' ? 2 : 1;
                p = p < end ? p + 1 : end;
                std::memcpy(o, start, size_t(p - start));
                o += p - start;
            } else if (isJsonSpace(c)) {
                while (p < end && isJsonSpace(*p)) ++p;
                if (o != out.data() && p < end && isWordChar(o[-1]) && isWordChar(*p)) *o++ = ' ';
            } else {
                *o++ = c;
                ++p;
            }
        }
        out.resize(size_t(o - out.data()));
        return out;
    }

    static nlohmann::json parseText(const std::string& text, const std::string& file) {
        // Same tokens, so the same document; a faulty file is parsed again as
        // it is, for messages that point into the text as written.
        try {
            return nlohmann::json::parse(withoutWhitespace(text));
        } catch (const nlohmann::json::exception&) {
        }
        try {
            return nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            std::string what = e.what();
            auto pos = what.find("syntax error");
            if (pos != std::string::npos) what = what.substr(pos);
            throw SceneError(file, lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0),
                             "not valid JSON (" + what + ")");
        } catch (const nlohmann::json::out_of_range& e) {
            // A number too large for a double ("1e999"); the parser names it but not
            // where it is, so point at its first appearance.
            std::string what = e.what();
            std::string where;
            auto open = what.find('\'');
            auto close = what.rfind('\'');
            if (open != std::string::npos && close > open) {
                auto at = text.find(what.substr(open + 1, close - open - 1));
                if (at != std::string::npos) where = lineAndColumn(text, at);
                what = "number out of range: " + what.substr(open + 1, close - open - 1);
            }
            throw SceneError(file, where, "not valid JSON (" + what + ")");
        }
    }

    // A device or a pipe named by mistake would be read forever, or block.
    static std::string notAFile(const std::string& path) {
        std::error_code ec;
        auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status)) return "is a folder, not a file";
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            return "is not a regular file";
        }
        return "";
    }

    static std::string readFile(const std::string& path) {
        if (std::string why = notAFile(path); !why.empty()) throw SceneError(path, "", why);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw SceneError(path, "", "cannot open the file");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void fail(const std::string& file, const std::string& where, const std::string& what) {
        throw SceneError(file, where, what);
    }

    void root(const nlohmann::json& doc, const std::string& file, const std::string& baseDir,
              bool isMain) {
        if (!doc.is_object()) fail(file, "", std::string("expected an object at the top, got ") + jsonKindName(doc));
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& k = it.key();
            bool known = k == "templates" || k == "include" || k == "comment" ||
                         (isMain && (k == "scene" || k == "objects"));
            if (!known) fail(file, "/" + k, "unknown field \"" + k + "\"");
        }
        if (isMain) {
            auto name = doc.find("scene");
            if (name == doc.end() || !name->is_string() || name->get<std::string>().empty()) {
                fail(file, "/scene", "expected the scene's name as a string");
            }
            scene.name = name->get<std::string>();
        }
        if (auto inc = doc.find("include"); inc != doc.end()) {
            if (!inc->is_array()) fail(file, "/include", "expected an array of file names");
            for (size_t i = 0; i < inc->size(); ++i) {
                const auto& entry = (*inc)[i];
                std::string where = "/include/" + std::to_string(i);
                if (!entry.is_string()) fail(file, where, "expected a file name");
                std::filesystem::path included =
                    std::filesystem::path(baseDir) / entry.get<std::string>();
                std::string incPath = included.lexically_normal().string();
                std::string key = identity(incPath);
                for (const auto& open : fileStack) {
                    if (open == key) fail(file, where, "includes itself (through " + incPath + ")");
                }
                // A file reached twice (a diamond) adds its templates once.
                if (!includedFiles.insert(key).second) continue;
                if (std::string why = notAFile(incPath); !why.empty()) {
                    fail(file, where, "cannot open the included file " + incPath + ": " + why);
                }
                std::ifstream probe(incPath, std::ios::binary);
                if (!probe) fail(file, where, "cannot open the included file " + incPath);
                fileStack.push_back(key);
                std::string text = readFile(incPath);
                root(*parse(text, incPath), incPath, included.parent_path().string(), false);
                fileStack.pop_back();
            }
        }
        if (isMain) {
            if (auto objs = doc.find("objects"); objs != doc.end()) {
                if (!objs->is_array()) fail(file, "/objects", "expected an array of objects");
                for (size_t i = 0; i < objs->size(); ++i) {
                    scene.roots.push_back(
                        &object((*objs)[i], file, "/objects/" + std::to_string(i), nullptr, false));
                }
            }
        }
        if (auto tpls = doc.find("templates"); tpls != doc.end()) {
            if (!tpls->is_array()) fail(file, "/templates", "expected an array of objects");
            for (size_t i = 0; i < tpls->size(); ++i) {
                scene.templateRoots.push_back(
                    &object((*tpls)[i], file, "/templates/" + std::to_string(i), nullptr, true));
            }
        }
    }

    JsonFieldReader& readerFor(const std::string& file) {
        readers.push_back(std::make_unique<JsonFieldReader>(file, refs));
        return *readers.back();
    }

    // Building recurses once per level of children; a file nested thousands
    // deep (a generator gone wrong) would overflow the stack instead of failing.
    static constexpr int kMaxDepth = 256;

    GameObject& object(const nlohmann::json& j, const std::string& file, const std::string& where,
                       GameObject* parent, bool isTemplate, int depth = 1) {
        if (!j.is_object()) fail(file, where, std::string("expected an object, got ") + jsonKindName(j));
        if (depth > kMaxDepth) {
            fail(file, where, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        auto owned = std::make_unique<GameObject>();
        GameObject& o = *owned;
        o.isTemplate = isTemplate;
        scene.objects.push_back(std::move(owned));
        if (parent) o.transform.SetParent(&parent->transform, false);

        JsonFieldReader& reader = readerFor(file);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const auto& v = it.value();
            // Made only where it is needed: a message, or a component's base pointer.
            auto at = [&] { return where + "/" + k; };
            if (k == "name") {
                if (!v.is_string() || v.get_ref<const std::string&>().empty()) fail(file, at(), "expected a name");
                o.name = v.get_ref<const std::string&>();
            } else if (k == "tag") {
                if (!v.is_string()) fail(file, at(), "expected a string");
                o.tag = v.get_ref<const std::string&>();
            } else if (k == "active") {
                if (!v.is_boolean()) fail(file, at(), "expected true or false");
                o.setActiveSilently(v.get<bool>());
            } else if (k == "position" || k == "rotation" || k == "scale") {
                if (k == "scale" && v.is_number()) {
                    float uniform = 0.0f;
                    if (!jsonToFloat(v, uniform)) fail(file, at(), "number out of range for a float");
                    o.transform.localScale = glm::vec3(uniform);
                    continue;
                }
                if (!v.is_array() || v.size() != 3) fail(file, at(), "expected an array of 3 numbers");
                glm::vec3 value;
                for (int i = 0; i < 3; ++i) {
                    if (!v[i].is_number()) fail(file, at() + "/" + std::to_string(i), std::string("expected a number, got ") + jsonKindName(v[i]));
                    if (!jsonToFloat(v[i], value[i])) {
                        fail(file, at() + "/" + std::to_string(i), "number out of range for a float");
                    }
                }
                if (k == "position") o.transform.localPosition = value;
                if (k == "rotation") o.transform.localRotation = Transform::fromEuler(value);
                if (k == "scale") o.transform.localScale = value;
            } else if (k == "components") {
                if (!v.is_array()) fail(file, at(), "expected an array of components");
                for (size_t i = 0; i < v.size(); ++i) {
                    std::string cat = at() + "/" + std::to_string(i);
                    const auto& cj = v[i];
                    if (!cj.is_object()) fail(file, cat, "expected a component object");
                    auto type = cj.find("type");
                    if (type == cj.end() || !type->is_string()) fail(file, cat, "expected a \"type\"");
                    const std::string& typeName = type->get_ref<const std::string&>();
                    auto component = registry.create(typeName);
                    if (!component) fail(file, cat + "/type", "unknown component type \"" + typeName + "\"");
                    reader.readComponent(cj, cat, *component);
                    o.attach(std::move(component));
                }
            } else if (k == "children") {
                // handled below, once this object's own fields are in
            } else if (k == "comment") {
            } else {
                fail(file, at(), "unknown field \"" + k + "\"");
            }
        }
        if (o.name.empty() || !j.contains("name")) fail(file, where, "the object has no \"name\"");
        if (auto children = j.find("children"); children != j.end()) {
            if (!children->is_array()) fail(file, where + "/children", "expected an array of objects");
            for (size_t i = 0; i < children->size(); ++i) {
                object((*children)[i], file, where + "/children/" + std::to_string(i), &o, isTemplate,
                       depth + 1);
            }
        }
        return o;
    }

    GameObject* find(const std::string& path) const {
        if (GameObject* o = findByPath(scene.roots, path)) return o;
        return findByPath(scene.templateRoots, path);
    }

    void resolve(const std::string& mainFile) {
        (void)mainFile;
        for (auto& ref : refs) {
            GameObject* target = find(ref.path);
            if (!target) throw SceneError(fileOf(ref), ref.pointer, "no object at \"" + ref.path + "\"");
            std::string error = ref.assign(target);
            if (!error.empty()) throw SceneError(fileOf(ref), ref.pointer, error);
        }
    }
    std::string fileOf(const JsonFieldReader::PendingRef& ref) const { return ref.file; }
};

}  // namespace

BuiltScene buildSceneText(const std::string& text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir,
                          SceneFileCache* cache) {
    Builder b{registry, {}, {}, {Builder::identity(displayName)}, {}, {}};
    b.parsed = cache ? &cache->files() : nullptr;
    b.root(*b.parse(text, displayName), displayName, baseDir, true);
    b.resolve(displayName);
    b.trimParseCache();
    b.scene.files.assign(b.includedFiles.begin(), b.includedFiles.end());
    return std::move(b.scene);
}

BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry,
                          SceneFileCache* cache) {
    std::string text = Builder::readFile(path);
    std::string base = std::filesystem::path(path).parent_path().string();
    if (base.empty()) base = ".";
    BuiltScene scene = buildSceneText(text, path, registry, base, cache);
    scene.files.insert(scene.files.begin(), Builder::identity(path));
    return scene;
}

}  // namespace era
