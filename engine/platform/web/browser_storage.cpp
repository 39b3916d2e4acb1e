// browser_storage.cpp - KeyValueStorage on window.localStorage.
//
// Every call is wrapped in try/catch on the JavaScript side: reading the
// localStorage property itself throws where storage is off (a sandboxed frame,
// some private windows), and setItem throws when the quota is full.
#include "engine/platform/web/key_value_storage.h"

#include <emscripten.h>

#include <cstdlib>

namespace era {

namespace {

// status: 1 found, 0 absent, -1 failed (the returned text is then the reason).
// The text is malloc'd; the caller frees it.
EM_JS(char*, era_storage_get, (const char* key, int* status), {
    let text;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null) {
            HEAP32[status >> 2] = 0;
            return 0;
        }
        HEAP32[status >> 2] = 1;
    } catch (e) {
        HEAP32[status >> 2] = -1;
        text = String((e && e.message) || e);
    }
    return allocateUTF8(text);
});

// Null on success, else the reason (malloc'd).
EM_JS(char*, era_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        return allocateUTF8(String((e && e.message) || e));
    }
});

EM_JS(char*, era_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
        return 0;
    } catch (e) {
        return allocateUTF8(String((e && e.message) || e));
    }
});

std::string take(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

class BrowserLocalStorage : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key, std::string& error) override {
        int status = 0;
        std::string text = take(era_storage_get(key.c_str(), &status));
        if (status == 1) return text;
        if (status < 0) error = text.empty() ? "localStorage is not available" : text;
        return std::nullopt;
    }
    bool set(const std::string& key, const std::string& value, std::string& error) override {
        error = take(era_storage_set(key.c_str(), value.c_str()));
        return error.empty();
    }
    bool remove(const std::string& key, std::string& error) override {
        error = take(era_storage_remove(key.c_str()));
        return error.empty();
    }
};

}  // namespace

KeyValueStorage& browserLocalStorage() {
    static BrowserLocalStorage instance;
    return instance;
}

}  // namespace era
