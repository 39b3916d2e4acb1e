/*
 * Queues writes as functions per key until the backend takes them. update() adds a change and has
 * commitPending() try everything queued; reads take the stored value through base() and run what
 * is still queued on top. pending_ holds the queue and known_ the last good values, and the
 * derived store's commitPending() has to keep both up to date.
 */
#include "engine/platform/pending_preferences.h"

#include "engine/core/log.h"
#include "engine/platform/memory_preferences.h"

namespace era {

// A successful read refreshes known_, and an absent or unusable key clears its entry there, so
// that a later failed read cannot bring back a value that is gone. Only a failed read falls back
// on known_.
int32_t PendingPreferences::base(const std::string& key, int32_t defaultValue) {
    int32_t value = defaultValue;
    switch (readStored(key, value, defaultValue)) {
        case Read::Found:
            known_[key] = value;
            return value;
        case Read::Absent:
        case Read::Unusable:
            known_.erase(key);
            return defaultValue;
        case Read::Failed:
            readFailed(key);
            break;
    }
    auto it = known_.find(key);
    return it != known_.end() ? it->second : defaultValue;
}

int32_t PendingPreferences::getInt(const std::string& key, int32_t defaultValue) {
    auto it = pending_.find(key);
    if (it == pending_.end()) return base(key, defaultValue);
    // The queued default wins over the caller's: getInt(key, 7) on an absent key queued with
    // default 0 starts from 0, not 7.
    int32_t current = base(key, it->second.defaultValue);
    return applyChanges(it->second.changes, current).value_or(current);
}

bool PendingPreferences::hasKey(const std::string& key) {
    if (pending_.count(key) != 0) return true;
    int32_t unused = 0;
    switch (readStored(key, unused, 0)) {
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

void PendingPreferences::setInt(const std::string& key, int32_t value) {
    // A set replaces whatever was pending for the key, so an unsaved run keeps
    // one change per key, not one per write.
    pending_.erase(key);
    update(key, 0, [value](int32_t) { return std::optional<int32_t>(value); });
}

int32_t PendingPreferences::update(const std::string& key, int32_t defaultValue,
                                   const Change& change) {
    // Must be worked out before the key is queued below, which leaves pending_ non-empty.
    Commit why = pending_.empty() ? Commit::Change : Commit::ChangeWhileUnsaved;
    Pending& pending = pending_[key];
    if (pending.changes.empty()) pending.defaultValue = defaultValue;
    pending.changes.push_back(change);
    // The commit may erase the entry, so the `pending` reference must not be used past this call.
    if (commitPending(why)) return base(key, defaultValue);
    changeUnsaved(key);
    // A backend that stores key by key may have stored this one, and dropped
    // it from pending_, before a later key was refused.
    auto it = pending_.find(key);
    if (it == pending_.end()) return base(key, defaultValue);
    int32_t current = base(key, it->second.defaultValue);
    std::optional<int32_t> now = applyChanges(it->second.changes, current);
    if (now) tracePreferenceWrite(key, *now, false);
    return now.value_or(current);
}

bool PendingPreferences::flush() {
    return pending_.empty() || commitPending(Commit::Flush);
}

void PendingPreferences::warnOnce(const std::string& message) {
    if (warned_) return;
    warn(message);
}

void PendingPreferences::warn(const std::string& message) {
    warned_ = true;
    log().warning(message);
}

}  // namespace era
