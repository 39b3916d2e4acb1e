// key_value_storage.h - a string-to-string store that survives the page: the
// browser's localStorage, seen through an interface so that what the game keeps
// on top of it (preferences, the analytics log) is tested natively too.
//
//   KeyValueStorage& storage = browserLocalStorage();   // web build only
//   std::string error;
//   std::optional<std::string> v = storage.get("era-runway/level", error);
//   if (!v && !error.empty()) ...;                      // unreadable, not just absent
//   if (!storage.set("era-runway/level", "3", error)) ...;  // full, or storage disabled
//
// Nothing throws: a browser that refuses storage (a private window, a full
// quota, storage switched off) comes back as `false` or an error with the
// browser's own words in it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace era {

class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    // The value, or nullopt: absent (error left empty) or unreadable (error set).
    virtual std::optional<std::string> get(const std::string& key, std::string& error) = 0;
    // True once the value is stored as durably as the backend can.
    virtual bool set(const std::string& key, const std::string& value, std::string& error) = 0;
    virtual bool remove(const std::string& key, std::string& error) = 0;
};

// A storage held in memory, for tests. `failing` makes every call fail with
// `failure` as the reason, as a browser with storage switched off does.
class MemoryKeyValueStorage : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key, std::string& error) override {
        if (failing) return error = failure, std::nullopt;
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& key, const std::string& value, std::string& error) override {
        if (failing || (quotaBytes && value.size() > quotaBytes)) return error = failure, false;
        values[key] = value;
        return true;
    }
    bool remove(const std::string& key, std::string& error) override {
        if (failing) return error = failure, false;
        values.erase(key);
        return true;
    }

    std::map<std::string, std::string> values;
    bool failing = false;
    std::size_t quotaBytes = 0;  // 0: no limit; otherwise longer values are refused
    std::string failure = "storage is switched off";
};

#ifdef __EMSCRIPTEN__
// The page's window.localStorage (browser_storage.cpp).
KeyValueStorage& browserLocalStorage();
#endif

}  // namespace era
