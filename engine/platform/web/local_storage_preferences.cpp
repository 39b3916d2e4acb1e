/*
 * Stores preferences as decimal text under prefix_ plus the key. The base class queues the
 * changes; commitPending() reads a key's stored value, applies its changes and writes the result,
 * one key at a time, and readStored() serves both that and plain reads. Failures go through
 * storageFailed(), which sets failed_ until a commit gets through the whole queue.
 */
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
    // strtoll() reports overflow through errno, hence the reset above, and stops at the first
    // character it cannot use: "12x" leaves `end` short of the text's end and is refused.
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
    warnOnce("local storage: cannot " + what + " (" + error +
             "); playing on in memory; progress is not saved until the storage takes it");
}

LocalStoragePreferences::Read LocalStoragePreferences::readStored(const std::string& key,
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
    // `value` is left as it was, so commitPending() goes on from the default.
    return Read::Unusable;
}

bool LocalStoragePreferences::commitPending(Commit) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::string& key = it->first;
        int32_t current = it->second.defaultValue;
        // A failed read ends the commit with this key still queued: an increment applied to the
        // default could overwrite a real stored value.
        if (readStored(key, current, it->second.defaultValue) == Read::Failed) return false;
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
        // `key` refers into this entry, so the erase comes last. An entry whose changes give no
        // value is dropped without a write.
        it = pending_.erase(it);
    }
    failed_ = false;
    return true;
}

}  // namespace era
