/*
 * Answers preference reads and writes from a map, beside helpers that need only the store
 * interface. The constructor stocks map nodes; the first write of a key uses one up, an overwrite
 * uses none. Reading an absent key returns the default without adding it.
 */
#include "engine/platform/memory_preferences.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <string>

namespace era {

void tracePreferenceWrite(const std::string& key, int32_t value, bool saved) {
    if (!trace().on()) return;
    TraceLine line = trace().event("prefs");
    line.str("key", key).integer("value", value);
    if (!saved) line.boolean("saved", false);
}

std::optional<int32_t> applyChanges(const std::vector<PreferencesStore::Change>& changes,
                                    int32_t current) {
    std::optional<int32_t> result;
    for (const auto& change : changes) {
        // Each change sees what the earlier ones left: from 5, "add 1", a nullopt and "double"
        // give 6, 6, then 12.
        if (std::optional<int32_t> next = change(current)) current = *(result = next);
    }
    return result;
}

int32_t PreferencesStore::getIntAtLeast(const std::string& key, int32_t defaultValue,
                                        int32_t lowest) {
    int32_t value = getInt(key, defaultValue);
    if (value >= lowest) return value;
    // The warning comes once per key, but the low value stays stored, so every later read is
    // raised to `lowest` again.
    if (firstReport(key)) {
        log().warning("preferences: \"" + key + "\" holds " + std::to_string(value) +
                      ", below the lowest it can be; using " + std::to_string(lowest));
    }
    return lowest;
}

int32_t MemoryPreferences::getInt(const std::string& key, int32_t defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

MemoryPreferences::MemoryPreferences() {
    spares_.reserve(kSpareKeys);
    Values made;
    for (size_t i = 0; i < kSpareKeys; ++i) {
        std::string key(kKeyRoom, ' ');
        key += std::to_string(i);  // distinct, and longer than the room kept below
        spares_.push_back(made.extract(made.emplace(std::move(key), 0).first));
        spares_.back().key().clear();  // keeps its capacity
    }
}

void MemoryPreferences::setInt(const std::string& key, int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = value;
    } else if (!spares_.empty() && key.size() <= spares_.back().key().capacity()) {
        // The lookup above missed, so the insert below cannot collide and lose the node. Once the
        // stock is empty, or for a key longer than the spare's capacity, the map allocates as
        // usual.
        Values::node_type node = std::move(spares_.back());
        spares_.pop_back();
        node.key() = key;
        node.mapped() = value;
        values_.insert(std::move(node));
    } else {
        values_[key] = value;
    }
    tracePreferenceWrite(key, value);
}

bool MemoryPreferences::hasKey(const std::string& key) {
    return values_.count(key) != 0;
}

}  // namespace era
