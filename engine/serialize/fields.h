// fields.h - reading a component's fields from a scene file.
//
// A component's visit(v) lists its fields once (engine/core/field_visit.h);
// JsonFieldReader is the visitor that reads each field from the component's
// JSON object, with errors that name the file and the JSON pointer. The
// registry (registry.h) instantiates it per component type, so component
// headers never see JSON.
//
// Field types: bool, int, float, std::string, glm::vec2/3/4, glm::quat (Euler
// degrees in files), enums (a number, or a name where EnumNames<E> lists them),
// CueName and MusicName (checked against the lists of core/sound_names.h),
// DefinedName and NameRef (checked against each other over the whole build),
// Ref<GameObject>, Ref<SomeComponent> (an object path; the component is found on
// that object), List<T>, Shared<T>, std::array<T, N>, and records with their own
// visit(). Fields absent from a file keep their default.
#pragma once

#include "engine/core/field_visit.h"
#include "engine/core/game_object.h"
#include "engine/core/list.h"
#include "engine/core/object.h"
#include "engine/core/log.h"
#include "engine/core/sound_names.h"
#include "engine/serialize/json_document.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace era {


template <class E>
constexpr const char* enumOtherNumbers() {
    if constexpr (requires { EnumNames<E>::otherNumbers; }) {
        return EnumNames<E>::otherNumbers;
    } else {
        return nullptr;
    }
}

// "0 top, 1 midlle, 2 bottom": the numbers and names, for messages.
template <class E>
std::string enumNameList() {
    std::string out;
    for (int i = 0; i < EnumNames<E>::count; ++i) {
        out += (i ? ", " : "") + std::to_string(i) + " " + EnumNames<E>::names[i];
    }
    return out;
}

// A bad scene file: where and what, for people.
class SceneError : public std::runtime_error {
public:
    SceneError(const std::string& file, const std::string& where, const std::string& what)
        : std::runtime_error(file + ": " + (where.empty() ? "" : where + ": ") + what),
          file_(file), where_(where) {}
    const std::string& file() const { return file_; }
    const std::string& where() const { return where_; }

private:
    std::string file_, where_;
};


// A JSON number as a float; false if it is beyond a float's range (1e39 would
// otherwise arrive as infinity and spread NaN through transforms and physics).
inline bool jsonToFloat(const JsonValue& j, float& out) {
    const double d = j.number();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// Text a build keeps until it is done (reference paths, JSON pointers, names),
// in blocks that never move: a kept piece costs no allocation of its own, and
// its view stays valid while more is kept.
class KeptText {
public:
    std::string_view keep(std::string_view text) {
        if (text.empty()) return {};
        if (blocks_.empty() || used_ + text.size() > blockSize_) {
            blockSize_ = std::max(kBlockBytes, text.size());
            blocks_.push_back(std::make_unique<char[]>(blockSize_));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return {at, text.size()};
    }

private:
    static constexpr size_t kBlockBytes = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0, blockSize_ = 0;
};

// The names a build defines and the references to them (DefinedName, NameRef),
// checked once everything is read. The views are into the documents read
// (names), `text` (places) or a reader's file name, which outlive the build's
// checks.
struct SceneNames {
    struct Place {
        std::string_view file, pointer;
    };
    struct Use {
        const char* kind;
        const char* definedBy;
        std::string_view name;
        Place place;
    };
    struct ViewHash {
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::map<std::string, std::unordered_map<std::string_view, Place, ViewHash>, std::less<>> defined;  // kind -> name
    std::vector<Use> uses;
    KeptText text;
};

class JsonFieldReader {
public:
    // Resolves an object path to an object (nullptr if none).
    using Resolver = std::function<GameObject*(const std::string& path)>;
    // A reference read but not yet resolved; its views are into the document
    // read (the path), the PendingRefs' kept text (the pointer) and the
    // reader's file name: the document must outlive the references.
    struct PendingRef {
        std::string_view file;
        std::string_view path;
        std::string_view pointer;
        std::function<std::string(GameObject*)> assign;  // returns an error, or ""
    };
    struct PendingRefs {
        std::vector<PendingRef> list;
        KeptText text;
    };

    // Without `names`, defined names and references are read but not checked.
    JsonFieldReader(const std::string& file, PendingRefs& refs, SceneNames* names = nullptr)
        : file_(file), refs_(refs), names_(names) {
        path_.reserve(128);
    }

    // Reads the fields of `target` from `object`; every key must be a known field
    // (`ignored` lists keys the caller handles itself, such as "type").
    template <class T>
    void readObject(const JsonValue& object, const std::string& pointer, T& target,
                    std::initializer_list<const char*> ignored = {}) {
        readWith(object, pointer, [&] { target.visit(*this); }, ignored);
    }
    template <class F>
    void readWith(const JsonValue& object, const std::string& pointer, F&& visitFields,
                  std::initializer_list<const char*> ignored) {
        if (!object.is_object()) fail(pointer, std::string("expected an object, got ") + jsonKindName(object));
        // Nested reads get `pointer` as path_ itself; a read from outside starts it.
        if (&pointer != &path_) path_ = pointer;
        // Ignored keys present count as found up front, so the fields after the
        // last member present skip their search. (No field is named like an
        // ignored key: "type" names the component.)
        size_t ignoredPresent = 0;
        for (const char* k : ignored) ignoredPresent += object.contains(k) ? 1 : 0;
        frames_.push_back(Frame{&object, ignoredPresent, 0});
        visitFields();
        const size_t known = frames_.back().found;
        frames_.pop_back();
        // Every key matched a field: the usual case, without comparing names.
        if (known != object.size()) {
            // Some key is no field: the fields' names, from visit() once more
            // with nothing read, say which.
            consumed_.clear();
            collecting_ = true;
            visitFields();
            collecting_ = false;
            for (const JsonValue& member : object) {
                const std::string_view key = member.key();
                bool isKnown = false;
                for (const char* name : consumed_) isKnown = isKnown || key == name;
                for (const char* k : ignored) isKnown = isKnown || key == k;
                if (!isKnown) fail(pointer + "/" + std::string(key), "unknown field \"" + std::string(key) + "\"");
            }
        }
    }

    // Names are literals in visit(): their length is known without a strlen.
    template <size_t N, class T>
    void operator()(const char (&name)[N], T& field) {
        if (collecting_) {
            consumed_.push_back(name);
            return;
        }
        Frame& frame = frames_.back();
        if (frame.found == frame.object->size()) {  // every member read: the rest are absent
            setLabel(field, name);
            return;
        }
        // The member after the last one found is the likely one; else a search.
        const std::string_view key(name, N - 1);
        const JsonValue* it = frame.next < frame.object->size() && (*frame.object)[frame.next].hasKey(key)
                                  ? &(*frame.object)[frame.next]
                                  : frame.object->find(key);
        if (!it) {
            setLabel(field, name);
            return;
        }
        ++frame.found;
        frame.next = size_t(it - frame.object->begin()) + 1;
        if (kReadPlain && readPlain(*it, field)) return;
        // The field's pointer is path_ extended in place: no string per field.
        size_t length = path_.size();
        path_ += '/';
        path_ += key;
        read(*it, path_, field, name);
        path_.resize(length);
    }

    // Runtime state: never read from a file (a file naming it is an unknown field).
    // A runtime reference still gets its name, so a fault reports which one was empty.
    template <class T>
    void runtime(const char* name, T& field) {
        setLabel(field, name);
    }

    [[noreturn]] void fail(const std::string& pointer, const std::string& what) const {
        throw SceneError(file_, pointer, what);
    }

private:
    struct Frame {
        const JsonValue* object;
        size_t found;          // fields present in the object
        size_t next;           // the member after the last one found: files list fields in visit() order
    };

    template <class T>
    void setLabel(T&, const char*) {}
    template <class T>
    void setLabel(Ref<T>& ref, const char* name) {
        ref.setLabel(name);
    }

    // A field whose read keeps nothing of its place (a number, a vector, a
    // string, a flag, an enum), read when it is valid: its pointer is made only
    // for the full read, which then fails with a message that names it. False
    // for every other kind of field, and for a value the full read refuses or
    // warns about.
    // Natively only: in the browser the code it adds to every component's
    // reader costs 2.7 KB of the download, and there every field makes its pointer.
#ifdef __EMSCRIPTEN__
    static constexpr bool kReadPlain = false;
#else
    static constexpr bool kReadPlain = true;
#endif
    template <class T>
    static bool readPlain(const JsonValue&, T&) {
        return false;
    }
    static bool readPlain(const JsonValue& j, bool& v) {
        if (!j.is_boolean()) return false;
        v = j.boolean();
        return true;
    }
    static bool readPlain(const JsonValue& j, int& v) {
        if (!j.is_number_integer()) return false;
        if (j.is_number_unsigned() ? j.unsignedInteger() > uint64_t(INT32_MAX)
                                   : (j.integer() < INT32_MIN || j.integer() > INT32_MAX)) {
            return false;
        }
        v = static_cast<int>(j.integer());
        return true;
    }
    static bool readPlain(const JsonValue& j, float& v) { return j.is_number() && jsonToFloat(j, v); }
    static bool readPlain(const JsonValue& j, std::string& v) {
        if (!j.is_string()) return false;
        v = j.string();
        return true;
    }
    template <int N>
    static bool readPlainVec(const JsonValue& j, float* out) {
        if (!j.is_array() || j.size() != N) return false;
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number() || !jsonToFloat(j[i], out[i])) return false;
        }
        return true;
    }
    static bool readPlain(const JsonValue& j, glm::vec2& v) { return readPlainVec<2>(j, &v.x); }
    static bool readPlain(const JsonValue& j, glm::vec3& v) { return readPlainVec<3>(j, &v.x); }
    static bool readPlain(const JsonValue& j, glm::vec4& v) {
        if (j.is_array() && j.size() == 3) {
            if (!readPlainVec<3>(j, &v.x)) return false;
            v.w = 1.0f;
            return true;
        }
        return readPlainVec<4>(j, &v.x);
    }
    template <class E>
        requires std::is_enum_v<E>
    static bool readPlain(const JsonValue& j, E& v) {
        if (j.is_number_integer()) {
            // Without names, any number is read as it is (as the full read does).
            if (EnumNames<E>::count > 0 &&
                (j.is_number_unsigned() ? j.unsignedInteger() >= uint64_t(EnumNames<E>::count)
                                        : (j.integer() < 0 || j.integer() >= EnumNames<E>::count))) {
                return false;
            }
            v = static_cast<E>(int(j.integer()));
            return true;
        }
        return j.is_string() && enumFromName(j.string(), v);
    }

    // An enum value by its name, if it has one of that spelling.
    template <class E>
    static bool enumFromName(std::string_view s, E& v) {
        if (!EnumNames<E>::names) return false;
        const char first = s.empty() ? '\0' : s[0];
        for (int i = 0; i < EnumNames<E>::count; ++i) {
            // The first letter before the whole name: most names differ there.
            const char* name = EnumNames<E>::names[i];
            if (name[0] == first && s == name) {
                v = static_cast<E>(i);
                return true;
            }
        }
        return false;
    }

    void expectNumber(const JsonValue& j, const std::string& p) const {
        if (!j.is_number()) fail(p, std::string("expected a number, got ") + jsonKindName(j));
    }

    void read(const JsonValue& j, const std::string& p, bool& v, const char*) {
        if (!j.is_boolean()) fail(p, std::string("expected true or false, got ") + jsonKindName(j));
        v = j.boolean();
    }
    void read(const JsonValue& j, const std::string& p, int& v, const char*) {
        if (!j.is_number_integer()) fail(p, std::string("expected a whole number, got ") + jsonKindName(j));
        // Above INT64_MAX the parser keeps the number unsigned; read as signed it would wrap.
        bool tooBig = j.is_number_unsigned() && j.unsignedInteger() > uint64_t(INT32_MAX);
        auto value = tooBig ? int64_t(0) : j.integer();
        if (tooBig || value < INT32_MIN || value > INT32_MAX) fail(p, "number out of range for a 32-bit integer");
        v = static_cast<int>(value);
    }
    void read(const JsonValue& j, const std::string& p, float& v, const char*) {
        expectNumber(j, p);
        if (!jsonToFloat(j, v)) fail(p, "number out of range for a float");
    }
    void read(const JsonValue& j, const std::string& p, std::string& v, const char*) {
        if (!j.is_string()) fail(p, std::string("expected a string, got ") + jsonKindName(j));
        v = j.string();
    }
    // Sound names are checked here, so a misspelt cue is an error that names it.
    void read(const JsonValue& j, const std::string& p, CueName& v, const char*) {
        read(j, p, v.name, nullptr);
        if (!v.name.empty() && cueIndex(v.name) < 0) {
            fail(p, "unknown cue \"" + v.name + "\" (known: " + cueNameList() + ")");
        }
    }
    void read(const JsonValue& j, const std::string& p, MusicName& v, const char*) {
        read(j, p, v.name, nullptr);
        if (!v.name.empty() && musicIndex(v.name) < 0) {
            fail(p, "unknown music \"" + v.name + "\" (known: " + musicNameList() + ")");
        }
    }
    template <int N>
    void readVec(const JsonValue& j, const std::string& p, float* out) {
        if (!j.is_array() || j.size() != N) {
            fail(p, "expected an array of " + std::to_string(N) + " numbers, got " + jsonKindName(j));
        }
        // The element's pointer is built only for a message: this runs for every vector in a scene.
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) fail(p + "/" + std::to_string(i), std::string("expected a number, got ") + jsonKindName(j[i]));
            if (!jsonToFloat(j[i], out[i])) fail(p + "/" + std::to_string(i), "number out of range for a float");
        }
    }
    void read(const JsonValue& j, const std::string& p, glm::vec2& v, const char*) {
        readVec<2>(j, p, &v.x);
    }
    void read(const JsonValue& j, const std::string& p, glm::vec3& v, const char*) {
        readVec<3>(j, p, &v.x);
    }
    void read(const JsonValue& j, const std::string& p, glm::vec4& v, const char*) {
        if (j.is_array() && j.size() == 3) {
            readVec<3>(j, p, &v.x);
            v.w = 1.0f;
            return;
        }
        readVec<4>(j, p, &v.x);
    }
    void read(const JsonValue& j, const std::string& p, glm::quat& v, const char*);

    template <class E>
        requires std::is_enum_v<E>
    void read(const JsonValue& j, const std::string& p, E& v, const char*) {
        if (j.is_number_integer()) {
            // Where the names are known, so is the range: code switching on the
            // value must never see one outside it, unless it says what it does then.
            if (EnumNames<E>::count > 0 &&
                (j.is_number_unsigned() ? j.unsignedInteger() >= uint64_t(EnumNames<E>::count)
                                        : (j.integer() < 0 || j.integer() >= EnumNames<E>::count))) {
                if constexpr (enumOtherNumbers<E>() != nullptr) {
                    static_assert(std::is_same_v<std::underlying_type_t<E>, int>);
                    int number = 0;
                    read(j, p, number, nullptr);  // still a 32-bit number
                    log().warningOnce(file_ + ": " + p + ": " + std::to_string(number) +
                                      " is none of " + enumNameList<E>() + "; loaded as it is: " +
                                      enumOtherNumbers<E>());
                    v = static_cast<E>(number);
                    return;
                }
                fail(p, "expected a number from 0 to " + std::to_string(EnumNames<E>::count - 1) +
                            " or a name");
            }
            v = static_cast<E>(int(j.integer()));
            return;
        }
        if (j.is_string() && EnumNames<E>::names) {
            if (enumFromName(j.string(), v)) return;
            fail(p, "unknown value \"" + std::string(j.string()) + "\"");
        }
        fail(p, std::string("expected a whole number or a name, got ") + jsonKindName(j));
    }

    template <class T>
    void read(const JsonValue& j, const std::string& p, Ref<T>& ref, const char* name) {
        ref.reset();
        ref.setLabel(name);
        if (j.is_null()) return;
        if (!j.is_string()) fail(p, std::string("expected an object path or null, got ") + jsonKindName(j));
        Ref<T>* field = &ref;
        refs_.list.push_back({file_, j.string(), refs_.text.keep(p),
                              [field, name](GameObject* object) -> std::string {
                             if constexpr (std::is_same_v<T, GameObject>) {
                                 *field = Ref<GameObject>(object);
                             } else {
                                 T* c = object->GetComponent<T>();
                                 if (!c) return "object \"" + object->path() + "\" has no " + T::kTypeName;
                                 *field = Ref<T>(c);
                             }
                             field->setLabel(name);
                             return "";
                         }});
    }

    template <class T>
    void read(const JsonValue& j, const std::string& p, List<T>& list, const char* name) {
        if (!j.is_array()) fail(p, std::string("expected an array, got ") + jsonKindName(j));
        list = List<T>();
        list.vector().resize(j.size());  // sized first: pending references keep their addresses
        for (size_t i = 0; i < j.size(); ++i) readElement(j[i], p, i, list.vector()[i], name);
    }
    template <class T, size_t N>
    void read(const JsonValue& j, const std::string& p, std::array<T, N>& a, const char* name) {
        if (!j.is_array() || j.size() != N) {
            fail(p, "expected an array of " + std::to_string(N) + ", got " + jsonKindName(j));
        }
        for (size_t i = 0; i < N; ++i) readElement(j[i], p, i, a[i], name);
    }
    // An element's pointer extends path_ in place when p is path_, as it is
    // for every field read through operator().
    template <class T>
    void readElement(const JsonValue& j, const std::string& p, size_t i, T& element,
                     const char* name) {
        if (kReadPlain && readPlain(j, element)) return;
        if (&p != &path_) {
            read(j, p + "/" + std::to_string(i), element, name);
            return;
        }
        size_t length = path_.size();
        path_ += '/';
        path_ += std::to_string(i);
        read(j, path_, element, name);
        path_.resize(length);
    }
    template <class T>
    void read(const JsonValue& j, const std::string& p, Shared<T>& shared, const char*) {
        shared = Shared<T>();
        readObject(j, p, *shared);
    }
    template <class T>
        requires VisitableRecord<T>
    void read(const JsonValue& j, const std::string& p, T& record, const char*) {
        readObject(j, p, record);
        if constexpr (requires(const T& t, std::string& at) { t.check(at); }) {
            std::string at;
            std::string what = record.check(at);
            if (!what.empty()) fail(p + at, what);
        }
    }
    template <class K>
    void read(const JsonValue& j, const std::string& p, DefinedName<K>& v, const char*) {
        read(j, p, v.name, nullptr);
        if (v.name.empty()) fail(p, std::string("expected the ") + K::kWhat + "'s name");
        if (!names_) return;
        auto kind = names_->defined.find(std::string_view(K::kWhat));
        if (kind == names_->defined.end()) kind = names_->defined.try_emplace(K::kWhat).first;
        if (auto it = kind->second.find(v.name); it != kind->second.end()) {
            fail(p, std::string("a ") + K::kWhat + " named \"" + v.name + "\" is already defined at " +
                        std::string(it->second.file) + ": " + std::string(it->second.pointer));
        }
        kind->second.emplace(j.string(), SceneNames::Place{file_, names_->text.keep(p)});
    }
    template <class K>
    void read(const JsonValue& j, const std::string& p, NameRef<K>& v, const char*) {
        read(j, p, v.name, nullptr);
        if (names_ && !v.name.empty()) {
            names_->uses.push_back({K::kWhat, K::kDefinedBy, j.string(), {file_, names_->text.keep(p)}});
        }
    }

    std::string file_;
    PendingRefs& refs_;
    SceneNames* names_;
    std::vector<Frame> frames_;
    std::string path_;                    // the JSON pointer being read
    std::vector<const char*> consumed_;  // the field names of an object with an unknown key
    bool collecting_ = false;            // visit() lists names into consumed_, reading nothing
};



}  // namespace era
