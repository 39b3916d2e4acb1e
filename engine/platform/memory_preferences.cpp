#include "engine/platform/memory_preferences.h"

#include "engine/platform/trace.h"

namespace era {

void tracePreferenceWrite(const std::string& key, int32_t value) {
    if (trace().on()) trace().event("prefs").str("key", key).integer("value", value);
}

int32_t MemoryPreferences::getInt(const std::string& key, int32_t defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MemoryPreferences::setInt(const std::string& key, int32_t value) {
    values_[key] = value;
    tracePreferenceWrite(key, value);
}

bool MemoryPreferences::hasKey(const std::string& key) {
    return values_.count(key) != 0;
}

}  // namespace era
