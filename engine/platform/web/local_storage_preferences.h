// local_storage_preferences.h - the preferences store of the browser build:
// one key-value entry per preference, the value in decimal.
//
//   LocalStoragePreferences prefs(browserLocalStorage(), "era-runway/");
//   prefs.setInt("level", 2);        // stored under "era-runway/level" as "2"
//   prefs.getInt("level", 0);        // 2, after a reload too
//
// localStorage writes synchronously, so a set is as durable as the browser
// makes anything when it returns. A storage the browser refuses is reported in
// one warning and the run goes on from memory (defaults, then what this run
// set). A stored value that is not a 32-bit integer is reported once per key
// and reads as the default; it is left in place until the game sets that key.
#pragma once

#include "engine/platform/interfaces.h"
#include "engine/platform/web/key_value_storage.h"

#include <map>
#include <set>
#include <string>

namespace era {

class LocalStoragePreferences : public PreferencesStore {
public:
    LocalStoragePreferences(KeyValueStorage& storage, std::string prefix);

    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

    // False once the storage has failed and the run is going on from memory.
    bool durable() const { return durable_; }

private:
    // The stored text of `key`, or nullopt (absent, or the storage failed).
    std::optional<std::string> read(const std::string& key);
    void storageFailed(const std::string& what, const std::string& error);

    KeyValueStorage& storage_;
    std::string prefix_;
    bool durable_ = true;
    std::map<std::string, int32_t, std::less<>> memory_;  // this run's sets
    std::set<std::string, std::less<>> reportedKeys_;
};

}  // namespace era
