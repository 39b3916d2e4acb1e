// memory_preferences.h - a preferences store that lives only as long as the run.
//
// For tests and for headless runs given no data folder. Writes show up in the
// trace exactly as the durable store's do, so a trace reads the same whichever
// store a run used.
#pragma once

#include "engine/platform/interfaces.h"

#include <map>

namespace era {

class MemoryPreferences : public PreferencesStore {
public:
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

private:
    std::map<std::string, int32_t, std::less<>> values_;
};

// The trace line of one preferences write, shared by every store.
void tracePreferenceWrite(const std::string& key, int32_t value);

}  // namespace era
