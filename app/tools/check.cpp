#include "app/tools/check.h"

#include "app/runtime.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <sstream>

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Place {
    std::string file;
    std::string pointer;
    const json* node = nullptr;
};

class Checker {
public:
    explicit Checker(const era::ComponentRegistry& registry) : registry_(registry) {}

    CheckResult run(const std::string& path, const std::string& contentRoot) {
        // Includes resolve inside the root the game would use for this file.
        root_ = era::contentRootFor(path, contentRoot, assetsDirectory());
        if (root_.empty()) root_ = fs::path(path).parent_path().string();
        if (root_.empty()) root_ = ".";
        realRoot_ = era::diskSceneFiles().resolvedFolder(root_);
        std::vector<std::string> chain;
        walkFile(path, true, chain);
        if (!result_.readable) return result_;
        checkReferences();
        // The structure is sound: build it as the game would, then look at what it means.
        if (result_.findings.empty()) checkBuilt(path);
        return result_;
    }

private:
    void add(const std::string& file, const std::string& pointer, const std::string& message) {
        result_.findings.push_back({file, pointer, message});
    }

    void walkFile(const std::string& path, bool root, std::vector<std::string>& chain,
                  const std::string& fromFile = "", const std::string& fromPointer = "") {
        std::error_code ec;
        std::string key = fs::weakly_canonical(path, ec).string();
        if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
            add(fromFile, fromPointer, "includes itself (through " + chain.back() + ")");
            return;
        }
        if (!root && !era::diskSceneFiles().staysInside(key, "", realRoot_)) {
            add(fromFile, fromPointer, "refused the included file " + path + ": it lies outside the content root " +
                                           root_ + " (the game would refuse it too; see --content-root)");
            return;
        }
        if (!seen_.insert(key).second) return;
        std::ifstream in(path, std::ios::binary);
        std::string problem;
        if (!in || !fs::is_regular_file(path, ec)) {
            problem = "cannot open the file";
        }
        json& doc = docs_.emplace_back();
        if (problem.empty()) {
            std::stringstream text;
            text << in.rdbuf();
            try {
                doc = json::parse(text.str());
            } catch (const json::parse_error& e) {
                problem = std::string("not valid JSON (") + e.what() + ")";
            }
        }
        if (!problem.empty()) {
            if (root) {
                result_.readable = false;
                result_.readError = path + ": " + problem;
            } else {
                add(fromFile, fromPointer, "cannot read the included file " + path + ": " + problem);
            }
            return;
        }
        if (!doc.is_object()) {
            add(path, "", "expected an object at the top level");
            return;
        }
        static const std::set<std::string> kTop = {"scene", "objects", "templates", "include", "comment"};
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (!kTop.count(it.key())) add(path, "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
        if (root && doc.contains("objects") && !doc.contains("scene")) add(path, "/scene", "required in a scene file");
        if (!root && (doc.contains("scene") || doc.contains("objects"))) {
            add(path, doc.contains("scene") ? "/scene" : "/objects",
                "an included file may hold templates, include and comment only");
        }
        if (doc.contains("scene") && !doc["scene"].is_string()) add(path, "/scene", "expected a string");
        if (root) rootIsScene_ = doc.contains("scene");

        chain.push_back(key);
        if (doc.contains("include")) {
            const json& inc = doc["include"];
            if (!inc.is_array()) {
                add(path, "/include", "expected an array of file names");
            } else {
                for (size_t i = 0; i < inc.size(); ++i) {
                    std::string p = "/include/" + std::to_string(i);
                    if (!inc[i].is_string()) {
                        add(path, p, "expected a file name");
                        continue;
                    }
                    fs::path next = (fs::path(path).parent_path() / inc[i].get<std::string>()).lexically_normal();
                    walkFile(next.string(), false, chain, path, p);
                }
            }
        }
        chain.pop_back();
        for (const char* list : {"objects", "templates"}) {
            if (!doc.contains(list)) continue;
            const json& arr = doc[list];
            std::string p = std::string("/") + list;
            if (!arr.is_array()) {
                add(path, p, "expected an array of objects");
                continue;
            }
            bool tmpl = std::string(list) == "templates";
            auto& siblings = tmpl ? templateRoots_ : sceneRoots_;
            for (size_t i = 0; i < arr.size(); ++i) {
                walkObject(arr[i], path, p + "/" + std::to_string(i), "", tmpl, siblings);
            }
        }
    }

    void walkObject(const json& o, const std::string& file, const std::string& pointer,
                    const std::string& parent, bool tmpl, std::map<std::string, Place>& siblings) {
        if (!o.is_object()) {
            add(file, pointer, "expected an object");
            return;
        }
        static const std::set<std::string> kKeys = {"name",  "tag",        "active",   "position", "rotation",
                                                    "scale", "components", "children", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!kKeys.count(it.key())) add(file, pointer + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
        std::string name;
        if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty()) {
            add(file, pointer + "/name", "required: a non-empty string");
        } else {
            name = o["name"].get<std::string>();
        }
        auto vec3 = [&](const char* k, bool orNumber) {
            if (!o.contains(k)) return;
            const json& v = o[k];
            if (orNumber && v.is_number()) return;
            bool ok = v.is_array() && v.size() == 3 &&
                      std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); });
            if (!ok) add(file, pointer + "/" + k, orNumber ? "expected [x, y, z] or a number" : "expected [x, y, z]");
        };
        vec3("position", false);
        vec3("rotation", false);
        vec3("scale", true);
        if (o.contains("active") && !o["active"].is_boolean()) add(file, pointer + "/active", "expected true or false");
        if (o.contains("tag") && !o["tag"].is_string()) add(file, pointer + "/tag", "expected a string");

        std::string path = parent.empty() ? name : parent + "/" + name;
        if (!name.empty()) {
            if (auto it = siblings.find(name); it != siblings.end()) {
                add(file, pointer + "/name",
                    "duplicate name \"" + name + "\" (also at " + it->second.file + ": " + it->second.pointer +
                        "): the path \"" + path + "\" names only one of them");
            } else {
                siblings[name] = {file, pointer, &o};
            }
            auto& paths = tmpl ? templatePaths_ : scenePaths_;
            paths.emplace(path, Place{file, pointer, &o});
        }

        if (o.contains("components")) {
            const json& cs = o["components"];
            if (!cs.is_array()) {
                add(file, pointer + "/components", "expected an array");
            } else {
                for (size_t i = 0; i < cs.size(); ++i) checkComponent(cs[i], file, pointer + "/components/" + std::to_string(i));
            }
        }
        if (o.contains("children")) {
            const json& ch = o["children"];
            if (!ch.is_array()) {
                add(file, pointer + "/children", "expected an array");
                return;
            }
            std::map<std::string, Place> kids;
            for (size_t i = 0; i < ch.size(); ++i) {
                walkObject(ch[i], file, pointer + "/children/" + std::to_string(i), path, tmpl, kids);
            }
        }
    }

    void checkComponent(const json& c, const std::string& file, const std::string& pointer) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            add(file, pointer + (c.is_object() ? "/type" : ""), "expected a component: {\"type\": \"TypeName\", ...}");
            return;
        }
        const std::string type = c["type"].get<std::string>();
        auto component = registry_.create(type);
        if (!component) {
            add(file, pointer + "/type", "unknown component type \"" + type + "\"");
            return;
        }
        era::JsonFieldReader::PendingRefs refs;
        era::JsonFieldReader reader(file, refs);
        std::unique_ptr<era::JsonDocument> doc;  // the references read are views into it
        try {
            // The loader's own reading of the component, from the loader's own document.
            doc = std::make_unique<era::JsonDocument>(c.dump(), era::SceneLimits::kMaxStringBytes);
            registry_.readFields(reader, doc->root(), pointer, *component);
        } catch (const era::SceneError& e) {
            std::string what = e.what();
            std::string prefix = e.file() + ": " + (e.where().empty() ? "" : e.where() + ": ");
            if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
            add(e.file(), e.where(), what);
        } catch (const era::JsonRefusal& r) {
            add(file, pointer + r.where, r.what());
        }
        // Only where they point is kept: the component they would fill goes now.
        for (const auto& r : refs.list) refs_.push_back({std::string(r.file), std::string(r.pointer), std::string(r.path)});
    }

    void checkReferences() {
        for (const auto& r : refs_) {
            if (!scenePaths_.count(r.path) && !templatePaths_.count(r.path)) {
                add(r.file, r.pointer, "no object at \"" + r.path + "\"");
            }
        }
    }

    // ---- What the built scene means for play.

    Place placeOf(const era::GameObject& o, bool tmpl) const {
        const auto& paths = tmpl ? templatePaths_ : scenePaths_;
        auto it = paths.find(o.path());
        return it == paths.end() ? Place{} : it->second;
    }
    // The JSON pointer of a field of component `type` on `o`.
    Place fieldOf(const era::GameObject& o, bool tmpl, const char* type, const std::string& field) const {
        Place p = placeOf(o, tmpl);
        if (!p.node || !p.node->contains("components")) return p;
        const json& cs = (*p.node)["components"];
        for (size_t i = 0; i < cs.size(); ++i) {
            if (cs[i].is_object() && cs[i].value("type", "") == type) {
                p.pointer += "/components/" + std::to_string(i) + (field.empty() ? "" : "/" + field);
                break;
            }
        }
        return p;
    }
    void addAt(const Place& p, const std::string& message) { add(p.file, p.pointer, message); }

    void checkBuilt(const std::string& path) {
        era::BuiltScene built;
        try {
            era::SceneSource source;
            source.contentRoot = root_;
            if (rootIsScene_) {
                built = era::buildSceneFile(path, registry_, source);
            } else {
                // A file of templates (a level) builds as the one include of an empty scene beside it.
                fs::path file(path);
                std::string dir = file.parent_path().empty() ? "." : file.parent_path().string();
                source.contentRoot = dir;
                source.namesDefinedElsewhere = true;  // the scene including the level may define its shapes
                built = era::buildSceneText(
                    json{{"scene", "check"}, {"include", json::array({file.filename().string()})}}.dump(),
                    "(level check)", registry_, dir, source);
            }
        } catch (const era::SceneError& e) {
            std::string what = e.what();
            std::string prefix = e.file() + ": " + (e.where().empty() ? "" : e.where() + ": ");
            if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
            add(e.file(), e.where(), what);
            return;
        }
        std::set<const era::GameObject*> templates;
        for (auto* t : built.templateRoots) templates.insert(t);
        auto isTemplate = [&](const era::GameObject* o) {
            while (o->transform.parent()) o = &o->transform.parent()->gameObject();
            return templates.count(o) != 0;
        };

        game::LevelGenerator* generator = nullptr;
        game::PlayerController* runner = nullptr;
        std::vector<std::pair<const era::GameObject*, std::vector<game::Character>*>> wardrobes;
        for (const auto& o : built.objects) {
            if (isTemplate(o.get())) continue;
            if (auto* g = o->GetComponent<game::LevelGenerator>(); g && !generator) generator = g;
            if (auto* p = o->GetComponent<game::PlayerController>(); p && !runner) runner = p;
        }

        // The levels that play: the generator's list, or in a file of templates every level in it.
        std::vector<const era::GameObject*> levels;
        int buttons = 0;
        if (generator) {
            const era::GameObject& g = generator->gameObject();
            if (generator->levels.Count() == 0) {
                addAt(fieldOf(g, false, "LevelGenerator", "levels"), "the level list is empty: there is nothing to play");
            }
            std::set<const era::GameObject*> listed;
            for (int i = 0; i < generator->levels.Count(); ++i) {
                const era::GameObject* l = generator->levels[i].get();
                if (!l) continue;
                Place at = fieldOf(g, false, "LevelGenerator", "levels/" + std::to_string(i));
                if (!listed.insert(l).second) {
                    addAt(at, "\"" + l->path() + "\" is listed twice");
                    continue;
                }
                if (!l->GetComponent<game::LevelInfo>()) {
                    addAt(at, "\"" + l->path() + "\" has no LevelInfo: it is not a level");
                    continue;
                }
                levels.push_back(l);
            }
            for (int i = 0; i < generator->panels.Count(); ++i) {
                const era::GameObject* panel = generator->panels[i].get();
                auto* pc = panel ? panel->GetComponent<game::PanelsController>() : nullptr;
                if (!pc) {
                    addAt(fieldOf(g, false, "LevelGenerator", "panels/" + std::to_string(i)),
                          "the panel has no PanelsController");
                    continue;
                }
                if (pc->listButtons.Count() == 0) {
                    addAt(fieldOf(*panel, isTemplate(panel), "PanelsController", "listButtons"),
                          "the panel has no buttons: no level can be answered right");
                }
                buttons = std::max(buttons, pc->listButtons.Count());
            }
        } else {
            for (auto* t : built.templateRoots) {
                if (t->GetComponent<game::LevelInfo>()) levels.push_back(t);
            }
            if (levels.empty() && !rootIsScene_) add(path, "/templates", "no level in the file");
        }

        std::set<int> wardrobeYears;
        if (runner) {
            for (const auto& c : runner->characterInfoList) wardrobeYears.insert(c._year);
        }
        std::set<int> usedYears;
        std::map<std::string, const era::GameObject*> names;
        for (const era::GameObject* l : levels) {
            const auto& info = *l->GetComponent<game::LevelInfo>();
            const bool tmpl = isTemplate(l);
            const int year = info.levelClothe->_year;
            usedYears.insert(year);
            for (int y : info.falseYears) usedYears.insert(y);
            auto at = [&](const std::string& field) { return fieldOf(*l, tmpl, "LevelInfo", field); };

            if (auto [it, fresh] = names.emplace(info.levelName, l); !fresh) {
                addAt(at("levelName"), "level name \"" + info.levelName + "\" is also the name of \"" +
                                           it->second->path() + "\"");
            }
            if (!info.isCustom && buttons > 0 && info.falseYears.Count() < buttons) {
                addAt(at("falseYears"),
                      "the panels have " + std::to_string(buttons) + " buttons but falseYears holds only " +
                          std::to_string(info.falseYears.Count()) +
                          " year(s): their buttons lack the level's year " + std::to_string(year) +
                          " (no right answer: the level can't be won)");
            }
            for (int i = 0; i < info.falseYears.Count(); ++i) {
                if (info.falseYears[i] == year) {
                    addAt(at("falseYears/" + std::to_string(i)),
                          "a wrong year that is the level's own year " + std::to_string(year));
                }
                if (runner && !wardrobeYears.count(info.falseYears[i])) {
                    addAt(at("falseYears/" + std::to_string(i)),
                          "no outfit of year " + std::to_string(info.falseYears[i]) +
                              " in the runner's wardrobe: its button shows no piece");
                }
            }
            if (runner && !wardrobeYears.count(year)) {
                addAt(at("levelClothe/_year"),
                      "no outfit of the level's year " + std::to_string(year) +
                          " in the runner's wardrobe: the right button dresses nothing and is never "
                          "judged right (the level can't be won)");
            }
            if (const era::GameObject* finish = info.finishLine.get()) {
                const float end = finish->transform.position().z;
                for (int i = 0; i < info.checkPoints.Count(); ++i) {
                    const era::GameObject* cp = info.checkPoints[i].get();
                    if (cp && cp->transform.position().z > end) {
                        addAt(at("checkPoints/" + std::to_string(i)),
                              "checkpoint \"" + cp->path() + "\" lies beyond the finish line");
                    }
                }
            }
        }
        if (runner && !levels.empty()) {
            const era::GameObject& r = runner->gameObject();
            for (int i = 0; i < runner->characterInfoList.Count(); ++i) {
                int y = runner->characterInfoList[i]._year;
                if (!usedYears.count(y)) {
                    addAt(fieldOf(r, isTemplate(&r), "PlayerController",
                                  "characterInfoList/" + std::to_string(i) + "/_year"),
                          "year " + std::to_string(y) + " is used by no level");
                }
            }
        }
    }

    struct Ref {
        std::string file, pointer, path;
    };
    const era::ComponentRegistry& registry_;
    std::string root_;
    std::string realRoot_;  // root_ with its links followed, as includes are compared with it
    CheckResult result_;
    std::set<std::string> seen_;
    std::list<json> docs_;
    std::map<std::string, Place> scenePaths_, templatePaths_;
    std::map<std::string, Place> sceneRoots_, templateRoots_;
    std::vector<Ref> refs_;
    bool rootIsScene_ = false;
};

const char* kCheckHelp =
    "usage: era-runway check [--json] [--content-root DIR] FILE\n"
    "  Checks a scene file (or a file of level templates) without playing it and lists\n"
    "  every problem as FILE: JSON-POINTER: MESSAGE.\n"
    "  --json    one JSON object: {\"file\", \"findings\": [{\"file\", \"pointer\", \"message\"}]}\n"
    "  --content-root DIR  the folder includes must stay inside (as for a run)\n"
    "  exit 0 clean, 1 with findings, 2 when the file can't be read\n"
    "  example: era-runway check assets/scenes/main.scene.json\n";

}  // namespace

CheckResult checkSceneFile(const std::string& path, const era::ComponentRegistry& registry,
                           const std::string& contentRoot) {
    return Checker(registry).run(path, contentRoot);
}

int runCheckCommand(int argc, char** argv) {
    std::string file, contentRoot;
    bool asJson = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kCheckHelp, stdout);
            return 0;
        } else if (a == "--json") {
            asJson = true;
        } else if (a == "--content-root" && i + 1 < argc) {
            contentRoot = argv[++i];
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "era-runway check: unknown argument \"%s\"\n%s", a.c_str(), kCheckHelp);
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            std::fprintf(stderr, "era-runway check: one file at a time\n%s", kCheckHelp);
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "era-runway check: which file?\n%s", kCheckHelp);
        return 2;
    }
    Runtime runtime;  // for its registry of component types
    CheckResult r = checkSceneFile(file, runtime.registry(), contentRoot);
    if (!r.readable) {
        std::fprintf(stderr, "era-runway check: %s\n", r.readError.c_str());
        return 2;
    }
    if (asJson) {
        json out = {{"file", file}, {"findings", json::array()}};
        for (const auto& f : r.findings) {
            out["findings"].push_back({{"file", f.file}, {"pointer", f.pointer}, {"message", f.message}});
        }
        std::printf("%s\n", out.dump(1).c_str());
    } else {
        for (const auto& f : r.findings) std::printf("%s\n", f.text().c_str());
        std::fprintf(stderr, "%s: %zu problem%s\n", file.c_str(), r.findings.size(),
                     r.findings.size() == 1 ? "" : "s");
    }
    return r.findings.empty() ? 0 : 1;
}

}  // namespace app
