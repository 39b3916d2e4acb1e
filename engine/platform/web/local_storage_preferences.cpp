#include "engine/platform/web/local_storage_preferences.h"

#include "engine/core/log.h"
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
    failed_ = true;
    if (warned_) return;
    warned_ = true;
    log().warning("local storage: cannot " + what + " (" + error +
                  "); playing on in memory; progress is not saved until the storage takes it");
}

LocalStoragePreferences::Read LocalStoragePreferences::read(const std::string& key,
                                                            int32_t& value,
                                                            int32_t defaultValue) {
    std::string error;
    std::optional<std::string> text = storage_.get(prefix_ + key, error);
    if (!text) {
        if (error.empty()) return Read::Absent;
        storageFailed("read " + prefix_ + key, error);
        return Read::Failed;
    }
    if (parseInt32(*text, value)) return Read::Found;
    if (firstReport(key)) {
        log().warning("local storage: " + prefix_ + key + " holds \"" + text->substr(0, 40) +
                      "\", not a 32-bit whole number; using " + std::to_string(defaultValue) +
                      " until it is stored again");
    }
    return Read::Unusable;
}

int32_t LocalStoragePreferences::base(const std::string& key, int32_t defaultValue) {
    int32_t value = defaultValue;
    switch (read(key, value, defaultValue)) {
        case Read::Found:
            known_[key] = value;
            return value;
        case Read::Absent:
        case Read::Unusable:
            known_.erase(key);
            return defaultValue;
        case Read::Failed:
            break;
    }
    auto it = known_.find(key);
    return it != known_.end() ? it->second : defaultValue;
}

int32_t LocalStoragePreferences::getInt(const std::string& key, int32_t defaultValue) {
    auto it = pending_.find(key);
    if (it == pending_.end()) return base(key, defaultValue);
    int32_t current = base(key, it->second.defaultValue);
    return applyChanges(it->second.changes, current).value_or(current);
}

void LocalStoragePreferences::setInt(const std::string& key, int32_t value) {
    pending_.erase(key);  // a set replaces whatever was pending for the key
    update(key, 0, [value](int32_t) { return std::optional<int32_t>(value); });
}

int32_t LocalStoragePreferences::update(const std::string& key, int32_t defaultValue,
                                        const Change& change) {
    Pending& pending = pending_[key];
    if (pending.changes.empty()) pending.defaultValue = defaultValue;
    pending.changes.push_back(change);
    if (commitPending()) return getInt(key, defaultValue);
    int32_t current = base(key, pending.defaultValue);
    std::optional<int32_t> now = applyChanges(pending.changes, current);
    if (now) tracePreferenceWrite(key, *now, false);
    return now.value_or(current);
}

bool LocalStoragePreferences::commitPending() {
    // Key by key: localStorage has no transactions, and a page is its only writer.
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::string& key = it->first;
        int32_t current = it->second.defaultValue;
        if (read(key, current, it->second.defaultValue) == Read::Failed) return false;
        std::optional<int32_t> next = applyChanges(it->second.changes, current);
        if (next) {
            std::string error;
            if (!storage_.set(prefix_ + key, std::to_string(*next), error)) {
                storageFailed("write " + prefix_ + key, error);
                return false;
            }
            known_[key] = *next;
            tracePreferenceWrite(key, *next);
        }
        it = pending_.erase(it);
    }
    failed_ = false;
    return true;
}

bool LocalStoragePreferences::flush() {
    return pending_.empty() || commitPending();
}

bool LocalStoragePreferences::hasKey(const std::string& key) {
    if (pending_.count(key) != 0) return true;
    int32_t unused = 0;
    switch (read(key, unused, 0)) {
        case Read::Found:
        case Read::Unusable:
            return true;
        case Read::Absent:
            return false;
        case Read::Failed:
            break;
    }
    return known_.count(key) != 0;
}

}  // namespace era
