// scene_builder.h - turns a scene file into objects, all or nothing.
//
// A scene file (docs/scene-format.md) names the scene, lists its objects and its
// templates, and may include template files. Building first creates every object
// and component and resolves every reference; only when all of that succeeded
// does the engine take the objects over, so a bad file leaves nothing half-built.
#pragma once

#include "engine/core/game_object.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace era {

struct BuiltScene {
    std::string name;
    std::vector<std::unique_ptr<GameObject>> objects;  // every object, parents before children
    std::vector<GameObject*> roots;
    std::vector<GameObject*> templateRoots;
    std::vector<std::string> files;  // every file the build read, the scene's own first
};

// What one scene may cost at most; crossing a limit is a SceneError naming the
// place. Far above the game's own content (a 340 KB scene, 8 level files of
// 32 KB, about 700 objects, strings under 50 bytes), far below what hurts a phone.
struct SceneLimits {
    static constexpr size_t kMaxFileBytes = size_t(8) << 20;    // one file
    static constexpr size_t kMaxSceneBytes = size_t(16) << 20;  // the scene and its includes together
    static constexpr size_t kMaxObjects = 50000;                // objects and templates, children included
    static constexpr size_t kMaxStringBytes = 4096;             // one string or key
    static constexpr size_t kMaxIncludes = 64;                  // included files, at every depth
};

// What a file looked like when it was read: the same stamp later means the same
// text, unless the file was written within the file system's clock tick of
// that reading ("racy"), when only its text can tell.
struct SceneFileStamp {
    uint64_t size = 0, inode = 0, device = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool racy = true;
    bool operator==(const SceneFileStamp& o) const {
        return size == o.size && inode == o.inode && device == o.device && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
};

// Where included files come from: the disk, or memory (the fuzzer).
class SceneFiles {
public:
    virtual ~SceneFiles() = default;
    // The stamp of the regular file `path`, taken before reading it; false
    // where there is none to trust (then the file is read every time).
    virtual bool stamp(const std::string& path, SceneFileStamp& out) const {
        (void)path;
        (void)out;
        return false;
    }
    // The text of `path` into `text`; otherwise false with why ("" when the file
    // is simply missing or unreadable, else a reason such as "is a folder, not a file").
    // A file above `maxBytes` is refused unread.
    virtual bool read(const std::string& path, size_t maxBytes, std::string& text,
                      std::string& why) const = 0;
    // `folder` as staysInside compares with it (on the disk: its symbolic
    // links followed). A build asks for the content root's, and for the
    // folder of each run of includes that lie in one.
    virtual std::string resolvedFolder(const std::string& folder) const { return folder; }
    // Whether `path`, already lexically inside the content root, stays inside
    // it once resolved as it would be opened (symbolic links followed).
    // `realFolder`: resolvedFolder() of the folder holding `path` ("": not
    // known); `realRoot`: resolvedFolder() of the content root.
    virtual bool staysInside(const std::string& path, const std::string& realFolder,
                             const std::string& realRoot) const = 0;
};
const SceneFiles& diskSceneFiles();

class JsonDocument;

// The files a build parsed, kept for the next build: a reload reads and parses
// again only a file whose stamp changed (and then only if its text did), so it
// costs the object construction. Each running game owns one (app::Runtime);
// it is not shared between threads. A build forgets the files it did not use.
class SceneFileCache {
public:
    SceneFileCache();
    ~SceneFileCache();
    SceneFileCache(const SceneFileCache&) = delete;
    SceneFileCache& operator=(const SceneFileCache&) = delete;

    size_t size() const { return files_.size(); }
    void clear() { files_.clear(); }
    // How many files were parsed and how many read, since this cache was made.
    uint64_t parses() const { return parses_; }
    uint64_t reads() const { return reads_; }

private:
    friend struct SceneFileCacheAccess;
    struct Entry {
        SceneFileStamp stamp;
        bool stamped = false;
        std::shared_ptr<const JsonDocument> doc;
        uint64_t build = 0;  // the last build that used it
    };
    std::map<std::string, Entry, std::less<>> files_;
    uint64_t builds_ = 0, parses_ = 0, reads_ = 0;
};

struct SceneSource {
    // Includes must resolve inside this folder; empty: the scene file's own folder.
    std::string contentRoot;
    const SceneFiles* files = nullptr;  // null: the disk
    SceneFileCache* cache = nullptr;    // null: every build reads and parses every file
    // Names used but defined nowhere in the build (a shape) are let through: a
    // file of templates built alone, whose names the scene including it defines.
    bool namesDefinedElsewhere = false;
};

// Throws SceneError naming the file and the place in it.
BuiltScene buildSceneFile(const std::string& path, const ComponentRegistry& registry,
                          const SceneSource& source = {});
// buildSceneText parses `text` itself: a cache in `source` serves the includes,
// and the build neither keeps the text in it nor makes it forget anything.
BuiltScene buildSceneText(std::string text, const std::string& displayName,
                          const ComponentRegistry& registry, const std::string& baseDir = ".",
                          const SceneSource& source = {});

// The content root a game run uses for `scenePath`: `explicitRoot` if given,
// else `assetsDir` when the scene lies inside it, else "" (the scene's folder).
std::string contentRootFor(const std::string& scenePath, const std::string& explicitRoot,
                           const std::string& assetsDir);

// Hands a build to `engine`, replacing the scene that runs (Engine::adoptScene).
void loadBuiltScene(Engine& engine, BuiltScene built, const std::string& path);

// Builds scene files into an engine with the types of `registry`, keeping what
// it parsed in `cache` for the next load (a reload, the next level).
class CachedSceneLoader final : public SceneLoader {
public:
    CachedSceneLoader(const ComponentRegistry& registry, SceneFileCache& cache)
        : registry_(registry), cache_(cache) {}
    void loadScene(Engine& engine, const std::string& path) const override;

private:
    const ComponentRegistry& registry_;
    SceneFileCache& cache_;
};

}  // namespace era
