#include "engine/serialize/scene_builder.h"

#include "engine/core/transform.h"
#include "engine/serialize/json_document.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace era {

void JsonFieldReader::read(const JsonValue& j, const std::string& p, glm::quat& v,
                           const char*) {
    glm::vec3 euler;
    readVec<3>(j, p, &euler.x);
    v = Transform::fromEuler(euler);
}

// The builder's way into a cache's entries.
struct SceneFileCacheAccess {
    using Entry = SceneFileCache::Entry;
    static auto& files(SceneFileCache& c) { return c.files_; }
    static uint64_t& builds(SceneFileCache& c) { return c.builds_; }
    static uint64_t& parses(SceneFileCache& c) { return c.parses_; }
    static uint64_t& reads(SceneFileCache& c) { return c.reads_; }
};

SceneFileCache::SceneFileCache() = default;
SceneFileCache::~SceneFileCache() = default;

namespace {

// Paths as text, POSIX only: std::filesystem cost the browser download 10 KB,
// and each of its weakly_canonical calls a stat and a walk of every component
// through the browser's JavaScript file system.

// `p` with "." and "a/.." taken out and separators single, spelled as
// std::filesystem's lexically_normal spells it: nothing left is ".", a
// trailing separator stays (but not after ".."), and "/.." is "/".
std::string lexicallyNormal(std::string_view p) {
    if (p.find_first_not_of('/') == std::string_view::npos) return std::string(p);  // "", or the root as written
    const bool absolute = p.front() == '/';
    std::vector<std::string_view> names;
    bool trailing = false;  // ends in a separator after a name
    for (size_t at = 0; at < p.size();) {
        const size_t end = std::min(p.find('/', at), p.size());
        const std::string_view name = p.substr(at, end - at);
        at = end + 1;
        const bool last = end >= p.size() || p.find_first_not_of('/', end) == std::string_view::npos;
        if (name.empty()) continue;
        if (name == ".") {
            trailing = trailing || !names.empty();
        } else if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
            trailing = !names.empty();
        } else if (name == ".." && names.empty() && absolute) {
            // the root's parent is the root
        } else {
            names.push_back(name);
            trailing = false;
        }
        if (last && end < p.size() && !names.empty()) trailing = true;
    }
    if (trailing && names.back() == "..") trailing = false;
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < names.size(); ++i) out.append(i ? "/" : "").append(names[i]);
    if (trailing) out += '/';
    return out.empty() ? "." : out;
}

// `name` (relative) inside the folder `dir`.
std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The folder holding `path`: its last name and the separators before it taken off.
std::string parentFolder(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return {};
    const size_t end = path.find_last_not_of('/', cut);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// A folder as one spelling: without a trailing separator.
std::string withoutTrailingSeparator(std::string p) {
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The working folder, to make relative paths absolute; "" when it cannot be told.
std::string workingFolder() {
    std::string out;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        out = cwd;
        std::free(cwd);
    }
    return out;
}

// `path` absolute (against `cwd`) and normalised; only normalised where it
// cannot be made absolute.
std::string absoluteNormal(const std::string& path, const std::string& cwd) {
    if (path.empty() || path.front() == '/' || cwd.empty()) return lexicallyNormal(path);
    return lexicallyNormal(joined(cwd, path));
}

// Whether normalised `path` names `root` or lies below it, by their names
// alone. The root itself counts as inside: naming it is a folder, not an escape.
bool isInside(std::string_view path, std::string_view root) {
    auto absolute = [](std::string_view p) { return !p.empty() && p.front() == '/'; };
    if (absolute(path) != absolute(root)) return false;
    auto names = [](std::string_view p) {
        std::vector<std::string_view> out;
        for (size_t at = 0; at < p.size();) {
            const size_t end = std::min(p.find('/', at), p.size());
            if (end > at) out.push_back(p.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    const auto in = names(path), top = names(root);
    size_t same = 0;
    while (same < in.size() && same < top.size() && in[same] == top[same]) ++same;
    // What is left of the root is climbed out of; what is left of the path, down into.
    int up = 0;
    for (size_t i = same; i < top.size(); ++i) up += top[i] == ".." ? -1 : top[i] == "." ? 0 : 1;
    return up == 0 && (same == in.size() || in[same] != "..");
}

// `path` with every symbolic link followed, as opening it would follow them:
// absolute, normalised. A missing end (a file not there yet, a link to
// nowhere) is kept as written after the part that is there, whose opening then
// fails; "" when the disk cannot tell (a loop of links, a folder not readable).
std::string resolvedPath(const std::string& path) {
    std::string head = path, tail;  // tail: what is not there, from its separator on
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return tail.empty() ? out : lexicallyNormal(out + tail);
        }
        if ((errno != ENOENT && errno != ENOTDIR) || head == "." || head == "/") return {};
        const size_t cut = head.find_last_of('/');
        tail.insert(0, cut == std::string::npos ? "/" + head : head.substr(cut));
        head = cut == std::string::npos ? "." : cut == 0 ? "/" : head.substr(0, cut);
    }
}

class DiskSceneFiles final : public SceneFiles {
public:
    bool read(const std::string& path, size_t maxBytes, std::string& text,
              std::string& why) const override {
        // A device or a pipe named by mistake would be read forever, or block:
        // only a regular file is opened, and no more of it than it held then.
        struct stat st {};
        why.clear();
        if (::stat(path.c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            why = "is a folder, not a file";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = "is not a regular file";
            return false;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        if (uint64_t(st.st_size) > maxBytes) {
            ::close(fd);
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        text.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        ::close(fd);
        text.resize(got);  // cut short while being read: what was there
        return true;
    }
    bool stamp(const std::string& path, SceneFileStamp& out) const override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
        out.size = uint64_t(st.st_size);
        out.inode = uint64_t(st.st_ino);
        out.device = uint64_t(st.st_dev);
        out.modifiedNs = ns(st.st_mtim);
        out.changedNs = ns(st.st_ctim);
        // Modified within this of now, a second write in the same clock tick would
        // leave the stamp as it is; one modified before, any write changes it.
        constexpr int64_t kRacyNs = int64_t(2) * 1000000000;
        out.racy = ns(now) - out.modifiedNs < kRacyNs;
        return true;
    }
    std::string resolvedFolder(const std::string& folder) const override {
        return withoutTrailingSeparator(resolvedPath(folder));
    }
    bool staysInside(const std::string& path, const std::string& realFolder,
                     const std::string& realRoot) const override {
        // In a folder already resolved, a name that is no link (or is not
        // there) resolves to itself: one readlink, not one per component.
        const size_t cut = path.find_last_of('/');
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        char target;
        const bool plainName = !realFolder.empty() && !name.empty() && name != "." && name != "..";
        const bool noLink = plainName && ::readlink(path.c_str(), &target, 1) < 0 &&
                            (errno == EINVAL || errno == ENOENT || errno == ENOTDIR);
        const std::string real = noLink ? lexicallyNormal(realFolder + "/" + name) : resolvedPath(path);
        return !real.empty() && isInside(real, realRoot);
    }
};

struct Builder {
    // A build of `mainFile` (its folder `baseDir`) from where `source` says.
    Builder(const ComponentRegistry& registry, const SceneSource& source, const std::string& baseDir,
            const std::string& mainFile)
        : registry(registry),
          files(source.files ? *source.files : diskSceneFiles()),
          namesDefinedElsewhere(source.namesDefinedElsewhere),
          cache(source.cache) {
        const std::string& root = source.contentRoot.empty() ? baseDir : source.contentRoot;
        contentRoot = withoutTrailingSeparator(identity(root.empty() ? "." : root));
        fileStack.push_back(identity(mainFile));
    }

    const ComponentRegistry& registry;
    const SceneFiles& files;
    std::string contentRoot;  // absolute, normalised
    // Folders with their links followed (SceneFiles::resolvedFolder): the
    // content root's, asked at the first include, and the last include's
    // folder's, asked again only when an include lies in another.
    std::string realRoot, lastFolder, lastRealFolder;
    bool rootResolved = false, folderResolved = false;
    BuiltScene scene;
    // The included files' documents, kept to the end: references and names
    // read from them are views into their text.
    std::vector<std::shared_ptr<const JsonDocument>> documents;
    JsonFieldReader::PendingRefs refs;
    SceneNames names;
    bool namesDefinedElsewhere = false;
    std::vector<std::string> fileStack;  // the files being read, as identity() keys
    std::set<std::string> includedFiles;
    // One reader per file: a reader per object cost more than the object itself.
    std::map<std::string, std::unique_ptr<JsonFieldReader>, std::less<>> readers;
    // Scene and template roots share one namespace; references find their root here.
    std::unordered_map<std::string_view, GameObject*> rootNames;
    size_t sceneBytes = 0;

    // One spelling per file, however a scene or an include names it: absolute, normalised.
    std::string identity(const std::string& path) {
        if (!cwdAsked && !path.empty() && path.front() != '/') {
            cwd = workingFolder();  // asked once per build, and only for a relative path
            cwdAsked = true;
        }
        return absoluteNormal(path, cwd);
    }
    std::string cwd;
    bool cwdAsked = false;

    SceneFileCache* cache = nullptr;
    uint64_t build = 0;  // this build's number in the cache

    // The parsed text of `path`, read from `from` unless the cache holds it
    // with the stamp the file has now, parsed unless the cache holds its text.
    // Null when it cannot be read (`why`, as SceneFiles::read says).
    std::shared_ptr<const JsonDocument> fetch(const SceneFiles& from, const std::string& path, std::string& why) {
        SceneFileCacheAccess::Entry* kept = nullptr;
        SceneFileStamp stamp;
        bool stamped = false;
        if (cache) {
            auto& kepts = SceneFileCacheAccess::files(*cache);
            if (build == 0) build = ++SceneFileCacheAccess::builds(*cache);
            if (auto it = kepts.find(path); it != kepts.end()) kept = &it->second;
            stamped = from.stamp(path, stamp);
            if (kept && stamped && kept->stamped && !kept->stamp.racy && kept->stamp == stamp) {
                kept->build = build;
                return kept->doc;
            }
        }
        std::string text;
        if (!from.read(path, SceneLimits::kMaxFileBytes, text, why)) return nullptr;
        return document(std::move(text), path, kept, stamped ? &stamp : nullptr);
    }
    // The document of `text`, the text of `path` now (stamped so, if given).
    std::shared_ptr<const JsonDocument> document(std::string text, const std::string& path,
                                                 SceneFileCacheAccess::Entry* kept, const SceneFileStamp* stamp) {
        if (!cache) return parseText(std::move(text), path);
        auto& kepts = SceneFileCacheAccess::files(*cache);
        if (build == 0) build = ++SceneFileCacheAccess::builds(*cache);
        ++SceneFileCacheAccess::reads(*cache);
        if (!kept) {
            if (auto it = kepts.find(path); it != kepts.end()) kept = &it->second;
        }
        if (!kept || kept->doc->text() != text) {
            auto doc = parseText(std::move(text), path);  // a broken file throws, and the good copy stays kept
            ++SceneFileCacheAccess::parses(*cache);
            kept = &kepts[path];
            kept->doc = std::move(doc);
        }
        kept->build = build;
        kept->stamped = stamp != nullptr;
        if (stamp) kept->stamp = *stamp;
        return kept->doc;
    }
    // Forgets the files this build did not use.
    void trimCache() {
        if (!cache) return;
        auto& kepts = SceneFileCacheAccess::files(*cache);
        for (auto it = kepts.begin(); it != kepts.end();) {
            it = it->second.build == build ? std::next(it) : kepts.erase(it);
        }
    }

    // One parse: a faulty file's place is where the parser stopped.
    static std::shared_ptr<const JsonDocument> parseText(std::string text, const std::string& file) {
        try {
            return std::make_shared<const JsonDocument>(std::move(text), SceneLimits::kMaxStringBytes);
        } catch (const JsonRefusal& r) {
            throw SceneError(file, r.where, r.what());
        } catch (const JsonSyntaxError& e) {
            throw SceneError(file, "line " + std::to_string(e.line) + ", column " + std::to_string(e.column),
                             std::string("not valid JSON (") + e.what() + ")");
        }
    }

    void fail(const std::string& file, const std::string& where, const std::string& what) {
        throw SceneError(file, where, what);
    }

    void root(const JsonValue& doc, const std::string& file, const std::string& baseDir,
              bool isMain) {
        if (!doc.is_object()) fail(file, "", std::string("expected an object at the top, got ") + jsonKindName(doc));
        for (const JsonValue& member : doc) {
            const std::string k(member.key());
            bool known = k == "templates" || k == "include" || k == "comment" ||
                         (isMain && (k == "scene" || k == "objects"));
            if (!known) fail(file, "/" + k, "unknown field \"" + k + "\"");
        }
        if (isMain) {
            const JsonValue* name = doc.find("scene");
            if (!name || !name->is_string() || name->string().empty()) {
                fail(file, "/scene", "expected the scene's name as a string");
            }
            scene.name = name->string();
        }
        if (const JsonValue* inc = doc.find("include")) {
            if (!inc->is_array()) fail(file, "/include", "expected an array of file names");
            for (size_t i = 0; i < inc->size(); ++i) {
                const auto& entry = (*inc)[i];
                std::string where = "/include/" + std::to_string(i);
                if (!entry.is_string()) fail(file, where, "expected a file name");
                const std::string named(entry.string());
                const std::string& rootText = contentRoot;
                if (!named.empty() && named.front() == '/') {
                    fail(file, where, "refused the included file " + named +
                                          ": an include is a path relative to the file naming it, inside the "
                                          "content root " + rootText + " (set another with --content-root)");
                }
                const std::string incPath = lexicallyNormal(joined(baseDir, named));
                // Its absolute spelling, made once: the file's identity, and as a folder, where it lies.
                const std::string key = identity(incPath);
                if (!isInside(withoutTrailingSeparator(key), contentRoot)) {
                    fail(file, where, "refused the included file " + named + ": it lies outside the content root " +
                                          rootText + " (set another with --content-root)");
                }
                const std::string folder = parentFolder(incPath);
                if (!rootResolved) {
                    realRoot = files.resolvedFolder(contentRoot);
                    rootResolved = true;
                }
                if (!folderResolved || folder != lastFolder) {
                    lastFolder = folder;
                    lastRealFolder = files.resolvedFolder(folder.empty() ? "." : folder);
                    folderResolved = true;
                }
                if (!files.staysInside(incPath, lastRealFolder, realRoot)) {
                    fail(file, where, "refused the included file " + named + ": a symbolic link leads outside the "
                                          "content root " + rootText + " (set another with --content-root)");
                }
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
                std::string why;
                auto doc = fetch(files, incPath, why);
                if (!doc) {
                    fail(file, where, "cannot open the included file " + incPath + (why.empty() ? "" : ": " + why));
                }
                countBytes(doc->text().size(), file, where);
                documents.push_back(doc);
                fileStack.push_back(key);
                root(doc->root(), incPath, folder, false);
                fileStack.pop_back();
            }
        }
        if (isMain) {
            if (const JsonValue* objs = doc.find("objects")) {
                if (!objs->is_array()) fail(file, "/objects", "expected an array of objects");
                for (size_t i = 0; i < objs->size(); ++i) {
                    std::string where = "/objects/" + std::to_string(i);
                    GameObject& o = object((*objs)[i], file, where, nullptr, false);
                    uniqueRoot(o, file, where);
                    scene.roots.push_back(&o);
                }
            }
        }
        if (const JsonValue* tpls = doc.find("templates")) {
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
        // Objects come file by file: the last file's reader, without a lookup.
        if (lastReader && (lastReaderFile == &file || *lastReaderFile == file)) return *lastReader;
        auto it = readers.find(file);
        if (it == readers.end()) it = readers.emplace(file, std::make_unique<JsonFieldReader>(file, refs, &names)).first;
        lastReaderFile = &it->first;
        lastReader = it->second.get();
        return *lastReader;
    }
    const std::string* lastReaderFile = nullptr;
    JsonFieldReader* lastReader = nullptr;

    void countBytes(size_t bytes, const std::string& file, const std::string& where) {
        sceneBytes += bytes;
        if (sceneBytes > SceneLimits::kMaxSceneBytes) {
            fail(file, where, "the scene and its includes come to more than " +
                                  std::to_string(SceneLimits::kMaxSceneBytes) + " bytes");
        }
    }

    // Object paths name objects in references and animations, so no two
    // siblings share a name: one of them could never be reached.
    void uniqueRoot(GameObject& o, const std::string& file, const std::string& where) {
        if (!rootNames.emplace(o.name, &o).second) {
            fail(file, where, "another root object is already named \"" + o.name +
                                  "\" (object paths must be unique)");
        }
    }

    const ComponentRegistry::Type* lastType = nullptr;
    std::string componentPointer;             // the pointer of the component being read
    std::deque<std::string> childPointers;    // per depth, of the child being built (stay put as it grows)

    // Building recurses once per level of children; a file nested thousands
    // deep (a generator gone wrong) would overflow the stack instead of failing.
    static constexpr int kMaxDepth = 256;

    GameObject& object(const JsonValue& j, const std::string& file, const std::string& where,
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
        for (const JsonValue& v : j) {
            const std::string_view k = v.key();
            // Made only where it is needed: a message, or a component's base pointer.
            auto at = [&] { return where + "/" + std::string(k); };
            if (k == "name") {
                if (!v.is_string() || v.string().empty()) fail(file, at(), "expected a name");
                o.name = v.string();
            } else if (k == "tag") {
                if (!v.is_string()) fail(file, at(), "expected a string");
                o.tag = v.string();
            } else if (k == "active") {
                if (!v.is_boolean()) fail(file, at(), "expected true or false");
                o.setActiveSilently(v.boolean());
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
                o.reserveComponents(v.size());
                for (size_t i = 0; i < v.size(); ++i) {
                    std::string& cat = componentPointer;  // kept: no string per component
                    cat.assign(where).append("/components/").append(std::to_string(i));
                    const auto& cj = v[i];
                    if (!cj.is_object()) fail(file, cat, "expected a component object");
                    const JsonValue* type = cj.find("type");
                    if (!type || !type->is_string()) fail(file, cat, "expected a \"type\"");
                    const std::string_view typeName = type->string();
                    // Components of one type often follow each other: the last type without a lookup.
                    if (!lastType || typeName != lastType->name) lastType = registry.type(typeName);
                    const ComponentRegistry::Type* componentType = lastType;
                    if (!componentType) {
                        fail(file, cat + "/type", "unknown component type \"" + std::string(typeName) + "\"");
                    }
                    auto component = componentType->create();
                    registry.readFields(reader, cj, cat, *component, *componentType);
                    o.attach(std::move(component));
                }
            } else if (k == "children") {
                // handled below, once this object's own fields are in
            } else if (k == "comment") {
            } else {
                fail(file, at(), "unknown field \"" + std::string(k) + "\"");
            }
        }
        if (o.name.empty() || !j.contains("name")) fail(file, where, "the object has no \"name\"");
        if (const JsonValue* children = j.find("children")) {
            if (!children->is_array()) fail(file, where + "/children", "expected an array of objects");
            // A few siblings are compared with each other; many go through a set.
            constexpr size_t kFewSiblings = 16;
            std::unordered_set<std::string_view> names;
            o.transform.reserveChildren(children->size());
            if (childPointers.size() < size_t(depth)) childPointers.resize(size_t(depth));
            for (size_t i = 0; i < children->size(); ++i) {
                std::string& at = childPointers[size_t(depth) - 1];  // kept per depth: no string per child
                at.assign(where).append("/children/").append(std::to_string(i));
                GameObject& child = object((*children)[i], file, at, &o, isTemplate, depth + 1);
                bool unique = true;
                if (children->size() > kFewSiblings) {
                    unique = names.insert(child.name).second;
                } else {
                    const auto& siblings = o.transform.children();
                    for (size_t s = 0; s + 1 < siblings.size() && unique; ++s) {
                        unique = siblings[s]->gameObject().name != child.name;
                    }
                }
                if (!unique) {
                    fail(file, at, "\"" + o.path() + "\" already has a child named \"" + child.name +
                                       "\" (object paths must be unique)");
                }
            }
        }
        return o;
    }

    // The root by its name, then the rest of the path below it: a scene of many
    // roots costs one lookup per reference, not a walk over every root.
    GameObject* find(std::string_view path) {
        // References come in runs into one root (a character's bones): the last one found without a lookup.
        const std::string_view rootName = path.substr(0, path.find('/'));
        if (!lastRoot || rootName != lastRootName) {
            auto it = rootNames.find(rootName);
            if (it == rootNames.end()) return nullptr;
            lastRoot = it->second;
            lastRootName = rootName;
        }
        oneRoot.assign(1, lastRoot);
        return findByPath(oneRoot, path);
    }
    std::vector<GameObject*> oneRoot;
    GameObject* lastRoot = nullptr;
    std::string_view lastRootName;

    void resolve(const std::string& mainFile) {
        (void)mainFile;
        for (auto& ref : refs.list) {
            GameObject* target = find(ref.path);
            if (!target) {
                throw SceneError(std::string(ref.file), std::string(ref.pointer),
                                 "no object at \"" + std::string(ref.path) + "\"");
            }
            std::string error = ref.assign(target);
            if (!error.empty()) throw SceneError(std::string(ref.file), std::string(ref.pointer), error);
        }
        // Uses come in runs of one kind, often of one name: the last ones checked without a lookup.
        const char* lastKind = nullptr;
        const std::unordered_map<std::string_view, SceneNames::Place, SceneNames::ViewHash>* kindNames = nullptr;
        std::string_view lastName;
        bool lastKnown = false;
        for (const SceneNames::Use& use : names.uses) {
            if (namesDefinedElsewhere) break;
            if (use.kind != lastKind) {
                auto kind = names.defined.find(std::string_view(use.kind));
                kindNames = kind == names.defined.end() ? nullptr : &kind->second;
                lastKind = use.kind;
                lastKnown = false;
            }
            if (lastKnown && use.name == lastName) continue;
            if (kindNames && kindNames->count(use.name)) {
                lastName = use.name;
                lastKnown = true;
                continue;
            }
            throw SceneError(std::string(use.place.file), std::string(use.place.pointer),
                             std::string("unknown ") + use.kind + " \"" + std::string(use.name) + "\" (no " +
                                 use.definedBy + " in the scene or its includes defines it)");
        }
    }
};

}  // namespace

const SceneFiles& diskSceneFiles() {
    static const DiskSceneFiles disk;
    return disk;
}

namespace {

// Both builds once the main file's document is in hand; `trim`: the cache
// forgets what this build did not use.
BuiltScene buildFrom(Builder& b, const std::shared_ptr<const JsonDocument>& doc, const std::string& displayName,
                     const std::string& baseDir, bool trim) {
    b.countBytes(doc->text().size(), displayName, "");
    b.root(doc->root(), displayName, baseDir, true);
    b.resolve(displayName);
    if (trim) b.trimCache();
    b.scene.files.assign(b.includedFiles.begin(), b.includedFiles.end());
    return std::move(b.scene);
}

}  // namespace

BuiltScene buildSceneText(std::string text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir,
                          const SceneSource& source) {
    Builder b(registry, source, baseDir, displayName);
    if (text.size() > SceneLimits::kMaxFileBytes) {
        throw SceneError(displayName, "", "larger than " + std::to_string(SceneLimits::kMaxFileBytes) + " bytes");
    }
    // The text itself is never kept, and nothing kept is forgotten: a text is
    // no scene the game runs, and a caller building text after text (the
    // fuzzer) would keep each one, or drop the includes the next one needs.
    return buildFrom(b, Builder::parseText(std::move(text), displayName), displayName, baseDir, false);
}

BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry,
                          const SceneSource& source) {
    std::string base = parentFolder(path);
    if (base.empty()) base = ".";
    Builder b(registry, source, base, path);
    std::string why;
    // The scene file itself always comes from the disk; only includes may come from elsewhere.
    auto doc = b.fetch(diskSceneFiles(), path, why);
    if (!doc) throw SceneError(path, "", why.empty() ? "cannot open the file" : why);
    BuiltScene scene = buildFrom(b, doc, path, base, true);
    scene.files.insert(scene.files.begin(), b.fileStack.front());  // the scene's identity
    return scene;
}

std::string contentRootFor(const std::string& scenePath, const std::string& explicitRoot,
                           const std::string& assetsDir) {
    if (!explicitRoot.empty()) return explicitRoot;
    if (assetsDir.empty()) return "";
    const std::string scene = resolvedPath(scenePath);
    const std::string assets = withoutTrailingSeparator(resolvedPath(assetsDir));
    if (scene.empty() || assets.empty()) return "";
    return isInside(scene, assets) ? assetsDir : "";
}

void loadBuiltScene(Engine& engine, BuiltScene built, const std::string& path) {
    engine.adoptScene(built.name, path, built.objects, built.roots, built.templateRoots);
}

void ComponentRegistry::loadScene(Engine& engine, const std::string& path) const {
    SceneSource source;
    source.contentRoot = engine.contentRoot();
    loadBuiltScene(engine, buildSceneFile(path, *this, source), path);  // throws before anything changes
}

void CachedSceneLoader::loadScene(Engine& engine, const std::string& path) const {
    SceneSource source;
    source.contentRoot = engine.contentRoot();
    source.cache = &cache_;
    loadBuiltScene(engine, buildSceneFile(path, registry_, source), path);  // throws before anything changes
}

}  // namespace era
