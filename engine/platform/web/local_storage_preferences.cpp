#include "engine/platform/web/local_storage_preferences.h"

#include "engine/platform/log.h"
#include "engine/platform/memory_preferences.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

namespace era {

namespace {

bool parseInt32(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

LocalStoragePreferences::LocalStoragePreferences(KeyValueStorage& storage, std::string prefix)
    : storage_(storage), prefix_(std::move(prefix)) {}

void LocalStoragePreferences::storageFailed(const std::string& what, const std::string& error) {
    if (!durable_) return;
    durable_ = false;
    log().warning("local storage: cannot " + what + " (" + error +
                  "); preferences are kept in memory for the rest of this run");
}

std::optional<std::string> LocalStoragePreferences::read(const std::string& key) {
    if (!durable_) return std::nullopt;
    std::string error;
    std::optional<std::string> text = storage_.get(prefix_ + key, error);
    if (!text && !error.empty()) storageFailed("read " + prefix_ + key, error);
    return text;
}

int32_t LocalStoragePreferences::getInt(const std::string& key, int32_t defaultValue) {
    std::optional<std::string> text = read(key);
    if (!text) {
        auto it = memory_.find(key);
        return it != memory_.end() ? it->second : defaultValue;
    }
    int32_t value = 0;
    if (parseInt32(*text, value)) return value;
    if (reportedKeys_.insert(key).second) {
        log().warning("local storage: " + prefix_ + key + " holds \"" + text->substr(0, 40) +
                      "\", not a whole number; using " + std::to_string(defaultValue));
    }
    return defaultValue;
}

void LocalStoragePreferences::setInt(const std::string& key, int32_t value) {
    memory_[key] = value;
    if (durable_) {
        std::string error;
        if (!storage_.set(prefix_ + key, std::to_string(value), error)) {
            storageFailed("write " + prefix_ + key, error);
        }
    }
    tracePreferenceWrite(key, value);
}

bool LocalStoragePreferences::hasKey(const std::string& key) {
    if (!durable_) return memory_.count(key) > 0;
    return read(key).has_value() || memory_.count(key) > 0;
}

}  // namespace era
