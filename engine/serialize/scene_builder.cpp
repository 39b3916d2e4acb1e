#include "engine/serialize/scene_builder.h"

#include "engine/core/transform.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_set>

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

namespace fs = std::filesystem;

// A folder as one spelling: absolute, normalised, without a trailing separator.
fs::path folderPath(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir.empty() ? "." : dir, ec);
    if (ec) p = dir;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// The root itself counts as inside: naming it is a folder, not an escape.
bool isInside(const fs::path& path, const fs::path& root) {
    fs::path rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

class DiskSceneFiles final : public SceneFiles {
public:
    bool read(const std::string& path, size_t maxBytes, std::string& text,
              std::string& why) const override {
        // A device or a pipe named by mistake would be read forever, or block.
        std::error_code ec;
        auto status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            why = "is a folder, not a file";
            return false;
        }
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            why = "is not a regular file";
            return false;
        }
        why.clear();
        // stdio, not a stream: streams bring the whole of the C++ locale into the browser download.
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return false;
        long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
        if (size < 0) {
            std::fclose(in);
            return false;
        }
        if (uint64_t(size) > maxBytes) {
            std::fclose(in);
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        std::rewind(in);
        text.resize(size_t(size));
        const size_t got = std::fread(text.data(), 1, text.size(), in);
        std::fclose(in);
        text.resize(got);  // cut short while being read: what was there
        return true;
    }
    bool staysInside(const std::string& path, const std::string& root) const override {
        std::error_code ec1, ec2;
        fs::path real = fs::weakly_canonical(path, ec1);
        fs::path realRoot = fs::weakly_canonical(root, ec2);
        return !ec1 && !ec2 && isInside(real.lexically_normal(), folderPath(realRoot.string()));
    }
};

// Builds the document as the library's own DOM parser would, but refuses what
// that parser lets through silently or without bound: a key given twice in one
// object (it keeps one of them) and over-long strings.
class DocumentBuilder {
public:
    using json = nlohmann::json;
    struct Refusal {
        std::string where, what;
    };
    explicit DocumentBuilder(json& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(json::number_integer_t v) { return add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return add(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(v); }
    bool string(json::string_t& v) {
        if (v.size() > SceneLimits::kMaxStringBytes) tooLong(pointer(true), "a string");
        return add(std::move(v));
    }
    bool binary(json::binary_t& v) { return add(std::move(v)); }
    bool start_object(size_t) {
        add(json::value_t::object);
        open_.push_back(Open{added_, nullptr});
        return true;
    }
    bool key(json::string_t& k) {
        if (k.size() > SceneLimits::kMaxStringBytes) tooLong(pointer(false), "a key");
        auto& members = open_.back().value->get_ref<json::object_t&>();
        auto [it, fresh] = members.try_emplace(std::move(k));
        if (!fresh) {
            throw Refusal{pointer(false) + "/" + it->first,
                          "the key \"" + it->first + "\" appears twice in one object"};
        }
        open_.back().key = &it->first;
        element_ = &it->second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(size_t) {
        add(json::value_t::array);
        open_.push_back(Open{added_, nullptr});
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(size_t, const std::string&, const Exception& e) {
        throw e;
    }

private:
    struct Open {
        json* value;
        const std::string* key;  // an object's member being read
    };

    template <class V>
    bool add(V&& v) {
        if (open_.empty()) {
            root_ = json(std::forward<V>(v));
            added_ = &root_;
        } else if (json& top = *open_.back().value; top.is_array()) {
            auto& items = top.get_ref<json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            added_ = &items.back();
        } else {
            *element_ = json(std::forward<V>(v));
            added_ = element_;
        }
        return true;
    }
    // The JSON pointer of the innermost open value; with `pending`, of the
    // value about to be added to it.
    std::string pointer(bool pending) const {
        std::string p;
        for (size_t i = 0; i < open_.size(); ++i) {
            const bool last = i + 1 == open_.size();
            const json& v = *open_[i].value;
            if (v.is_object()) {
                if ((!last || pending) && open_[i].key) p += "/" + *open_[i].key;
            } else {
                p += "/" + std::to_string(last && pending ? v.size() : v.size() - 1);
            }
        }
        return p;
    }
    [[noreturn]] static void tooLong(const std::string& where, const char* what) {
        throw Refusal{where, std::string(what) + " longer than " +
                                 std::to_string(SceneLimits::kMaxStringBytes) + " bytes"};
    }

    json& root_;
    std::vector<Open> open_;
    json* element_ = nullptr;
    json* added_ = nullptr;
};

struct Builder {
    const ComponentRegistry& registry;
    const SceneFiles& files;
    fs::path contentRoot;
    BuiltScene scene;
    std::vector<JsonFieldReader::PendingRef> refs;
    SceneNames names;
    bool namesDefinedElsewhere = false;
    std::vector<std::string> fileStack;  // the files being read, as identity() keys
    std::set<std::string> includedFiles;
    // One reader per file: a reader per object cost more than the object itself.
    std::map<std::string, std::unique_ptr<JsonFieldReader>, std::less<>> readers;
    std::unordered_set<std::string_view> rootNames;  // scene and template roots share one namespace
    size_t sceneBytes = 0;

    // One spelling per file, however a scene or an include names it.
    static std::string identity(const std::string& path) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(path, ec);
        return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
    }

    // A file parsed by the last build, and parsed again only if its text
    // changed: a reload ("next level", "restart") rereads the same files, and
    // parsing is over half the cost of building them.
    struct ParsedFile {
        std::string text;
        std::shared_ptr<const nlohmann::json> doc;
        uint64_t build = 0;  // the last build that used it
    };
    struct ParseCache {
        std::mutex mutex;
        std::map<std::string, ParsedFile> files;
        uint64_t builds = 0;
    };
    static ParseCache& parseCache() {
        static ParseCache cache;
        return cache;
    }
    uint64_t build = 0;  // this build's number in the cache

    std::shared_ptr<const nlohmann::json> parse(const std::string& text, const std::string& file) {
        ParseCache& cache = parseCache();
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
        ParseCache& cache = parseCache();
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

    // The walk that drops whitespace outside strings: `keep(from, length,
    // space)` gets each piece kept in order, a whole string, a single
    // character, or the one space (`space`, standing at `from`, the last
    // character of its run) kept where a run lies between two number or
    // literal characters, so "[1 2]" stays invalid. `keep` returns true to stop.
    template <typename Keep>
    static void walkKept(const std::string& text, Keep&& keep) {
        char last = ' ';  // last character kept; a space, no word, before any is
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            char c = *p;
            if (c == '"') {
                const char* start = p++;
                while (p < end && *p != '"') p += *p == '\\' ? 2 : 1;
                p = p < end ? p + 1 : end;
                if (keep(start, size_t(p - start), false)) return;
                last = p[-1];
            } else if (isJsonSpace(c)) {
                while (p < end && isJsonSpace(*p)) ++p;
                if (p < end && isWordChar(last) && isWordChar(*p)) {
                    if (keep(p - 1, 1, true)) return;
                    last = ' ';
                }
            } else {
                if (keep(p, 1, false)) return;
                last = c;
                ++p;
            }
        }
    }

    // The text without whitespace outside strings. The content files are
    // pretty-printed, nearly two thirds whitespace, and the parser pays per
    // character; dropping it first costs less.
    static std::string withoutWhitespace(const std::string& text) {
        std::string out(text.size(), '\0');
        char* o = out.data();
        walkKept(text, [&o](const char* from, size_t length, bool space) {
            if (space) {
                *o++ = ' ';
            } else {
                std::memcpy(o, from, length);
                o += length;
            }
            return false;
        });
        out.resize(size_t(o - out.data()));
        return out;
    }

    // Where the character at `target` of withoutWhitespace(text) stands in
    // text itself: the same walk, counting instead of copying.
    static size_t offsetInText(const std::string& text, size_t target) {
        size_t at = text.size();
        size_t o = 0;
        walkKept(text, [&](const char* from, size_t length, bool) {
            if (target >= o + length) {
                o += length;
                return false;
            }
            at = size_t(from - text.data()) + (target - o);
            return true;
        });
        return at;
    }

    // One parse: a faulty file's place comes from the parser's byte offset,
    // carried back to the text as written.
    static nlohmann::json parseText(const std::string& text, const std::string& file) {
        nlohmann::json doc;
        DocumentBuilder builder(doc);
        try {
            nlohmann::json::sax_parse(withoutWhitespace(text), &builder);
        } catch (const DocumentBuilder::Refusal& r) {
            throw SceneError(file, r.where, r.what);
        } catch (const nlohmann::json::parse_error& e) {
            std::string what = e.what();
            auto pos = what.find("syntax error");
            if (pos != std::string::npos) what = what.substr(pos);
            const size_t at = offsetInText(text, e.byte > 0 ? e.byte - 1 : 0);
            throw SceneError(file, lineAndColumn(text, at), "not valid JSON (" + what + ")");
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
        return doc;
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
                const std::string& named = entry.get_ref<const std::string&>();
                const std::string rootText = contentRoot.string();
                if (fs::path(named).has_root_path()) {
                    fail(file, where, "refused the included file " + named +
                                          ": an include is a path relative to the file naming it, inside the "
                                          "content root " + rootText + " (set another with --content-root)");
                }
                std::filesystem::path included = std::filesystem::path(baseDir) / named;
                std::string incPath = included.lexically_normal().string();
                if (!isInside(folderPath(incPath), contentRoot)) {
                    fail(file, where, "refused the included file " + named + ": it lies outside the content root " +
                                          rootText + " (set another with --content-root)");
                }
                if (!files.staysInside(incPath, rootText)) {
                    fail(file, where, "refused the included file " + named + ": a symbolic link leads outside the "
                                          "content root " + rootText + " (set another with --content-root)");
                }
                std::string key = identity(incPath);
                for (const auto& open : fileStack) {
                    if (open == key) fail(file, where, "includes itself (through " + incPath + ")");
                }
                // A file reached twice (a diamond) adds its templates once.
                if (!includedFiles.insert(key).second) continue;
                if (includedFiles.size() > SceneLimits::kMaxIncludes) {
                    fail(file, where, "more than " + std::to_string(SceneLimits::kMaxIncludes) +
                                          " included files in one scene");
                }
                // Never the file's own bytes in a message: it may not be a scene file at all.
                std::string text, why;
                if (!files.read(incPath, SceneLimits::kMaxFileBytes, text, why)) {
                    fail(file, where, "cannot open the included file " + incPath + (why.empty() ? "" : ": " + why));
                }
                countBytes(text.size(), file, where);
                fileStack.push_back(key);
                root(*parse(text, incPath), incPath, included.parent_path().string(), false);
                fileStack.pop_back();
            }
        }
        if (isMain) {
            if (auto objs = doc.find("objects"); objs != doc.end()) {
                if (!objs->is_array()) fail(file, "/objects", "expected an array of objects");
                for (size_t i = 0; i < objs->size(); ++i) {
                    std::string where = "/objects/" + std::to_string(i);
                    GameObject& o = object((*objs)[i], file, where, nullptr, false);
                    uniqueRoot(o, file, where);
                    scene.roots.push_back(&o);
                }
            }
        }
        if (auto tpls = doc.find("templates"); tpls != doc.end()) {
            if (!tpls->is_array()) fail(file, "/templates", "expected an array of objects");
            for (size_t i = 0; i < tpls->size(); ++i) {
                std::string where = "/templates/" + std::to_string(i);
                GameObject& o = object((*tpls)[i], file, where, nullptr, true);
                uniqueRoot(o, file, where);
                scene.templateRoots.push_back(&o);
            }
        }
    }

    JsonFieldReader& readerFor(const std::string& file) {
        auto it = readers.find(file);
        if (it == readers.end()) it = readers.emplace(file, std::make_unique<JsonFieldReader>(file, refs, &names)).first;
        return *it->second;
    }

    void countBytes(size_t bytes, const std::string& file, const std::string& where) {
        sceneBytes += bytes;
        if (sceneBytes > SceneLimits::kMaxSceneBytes) {
            fail(file, where, "the scene and its includes come to more than " +
                                  std::to_string(SceneLimits::kMaxSceneBytes) + " bytes");
        }
    }

    // Object paths name objects in references and animations, so no two
    // siblings share a name: one of them could never be reached.
    void uniqueRoot(const GameObject& o, const std::string& file, const std::string& where) {
        if (!rootNames.insert(o.name).second) {
            fail(file, where, "another root object is already named \"" + o.name +
                                  "\" (object paths must be unique)");
        }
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
        if (scene.objects.size() >= SceneLimits::kMaxObjects) {
            fail(file, where, "more than " + std::to_string(SceneLimits::kMaxObjects) + " objects in one scene");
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
                    registry.readFields(reader, cj, cat, *component);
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
            std::unordered_set<std::string_view> names;
            for (size_t i = 0; i < children->size(); ++i) {
                std::string at = where + "/children/" + std::to_string(i);
                GameObject& child = object((*children)[i], file, at, &o, isTemplate, depth + 1);
                if (children->size() > 1 && !names.insert(child.name).second) {
                    fail(file, at, "\"" + o.path() + "\" already has a child named \"" + child.name +
                                       "\" (object paths must be unique)");
                }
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
        for (const SceneNames::Use& use : names.uses) {
            if (namesDefinedElsewhere) break;
            auto kind = names.defined.find(use.kind);
            if (kind != names.defined.end() && kind->second.count(use.name)) continue;
            throw SceneError(use.place.file, use.place.pointer,
                             std::string("unknown ") + use.kind + " \"" + use.name + "\" (no " + use.definedBy +
                                 " in the scene or its includes defines it)");
        }
    }
    std::string fileOf(const JsonFieldReader::PendingRef& ref) const { return ref.file; }
};

}  // namespace

const SceneFiles& diskSceneFiles() {
    static const DiskSceneFiles disk;
    return disk;
}

BuiltScene buildSceneText(const std::string& text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir,
                          const SceneSource& source) {
    const SceneFiles& files = source.files ? *source.files : diskSceneFiles();
    Builder b{registry, files, folderPath(source.contentRoot.empty() ? baseDir : source.contentRoot),
              {}, {}, {}, source.namesDefinedElsewhere, {Builder::identity(displayName)}, {}, {}, {}, 0};
    if (text.size() > SceneLimits::kMaxFileBytes) {
        throw SceneError(displayName, "", "larger than " + std::to_string(SceneLimits::kMaxFileBytes) + " bytes");
    }
    b.countBytes(text.size(), displayName, "");
    b.root(*b.parse(text, displayName), displayName, baseDir, true);
    b.resolve(displayName);
    b.trimParseCache();
    b.scene.files.assign(b.includedFiles.begin(), b.includedFiles.end());
    return std::move(b.scene);
}

void forgetParsedSceneFiles() {
    Builder::ParseCache& cache = Builder::parseCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.files.clear();
}

BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry,
                          const SceneSource& source) {
    std::string text, why;
    if (!diskSceneFiles().read(path, SceneLimits::kMaxFileBytes, text, why)) {
        throw SceneError(path, "", why.empty() ? "cannot open the file" : why);
    }
    std::string base = std::filesystem::path(path).parent_path().string();
    if (base.empty()) base = ".";
    BuiltScene scene = buildSceneText(text, path, registry, base, source);
    scene.files.insert(scene.files.begin(), Builder::identity(path));
    return scene;
}

std::string contentRootFor(const std::string& scenePath, const std::string& explicitRoot,
                           const std::string& assetsDir) {
    if (!explicitRoot.empty()) return explicitRoot;
    if (assetsDir.empty()) return "";
    std::error_code ec1, ec2;
    fs::path scene = fs::weakly_canonical(scenePath, ec1);
    fs::path assets = fs::weakly_canonical(assetsDir, ec2);
    if (ec1 || ec2) return "";
    return isInside(scene.lexically_normal(), folderPath(assets.string())) ? assetsDir : "";
}

void loadBuiltScene(Engine& engine, BuiltScene built, const std::string& path) {
    engine.adoptScene(built.name, path, built.objects, built.roots, built.templateRoots);
}

void ComponentRegistry::loadScene(Engine& engine, const std::string& path) const {
    SceneSource source;
    source.contentRoot = engine.contentRoot();
    loadBuiltScene(engine, buildSceneFile(path, *this, source), path);  // throws before anything changes
}

}  // namespace era
