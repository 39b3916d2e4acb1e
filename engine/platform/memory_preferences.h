// memory_preferences.h - a preferences store that lives only as long as the run.
//
// For tests and for headless runs given no data folder. Writes show up in the
// trace exactly as the durable store's do, so a trace reads the same whichever
// store a run used.
#pragma once

#include "engine/platform/interfaces.h"

#include <map>
#include <optional>
#include <vector>

namespace era {

class MemoryPreferences : public PreferencesStore {
public:
    MemoryPreferences();
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

private:
    using Values = std::map<std::string, int32_t, std::less<>>;
    // A game writes its first value of a key in the middle of play (a level
    // reached, the teaching hand seen): such a write takes a node made with the
    // store, its key's room included, so it does not allocate.
    static constexpr size_t kSpareKeys = 32;
    static constexpr size_t kKeyRoom = 48;
    Values values_;
    std::vector<Values::node_type> spares_;
};

// The trace line of one preferences write, shared by every store: written once
// the value is stored, or with "saved": false when the store refused it.
void tracePreferenceWrite(const std::string& key, int32_t value, bool saved = true);

}  // namespace era

namespace era {

// Changes applied in order to `current`: the last value one of them set, if any did.
std::optional<int32_t> applyChanges(const std::vector<PreferencesStore::Change>& changes,
                                    int32_t current);

}  // namespace era
