// local_storage_preferences.h - the preferences store of the browser build:
// one key-value entry per preference, the value in decimal.
//
//   LocalStoragePreferences prefs(browserLocalStorage(), "era-runway/");
//   prefs.setInt("level", 2);        // stored under "era-runway/level" as "2"
//   prefs.getInt("level", 0);        // 2, after a reload too
//
// localStorage writes synchronously, so a set is as durable as the browser
// makes anything when it returns. A storage the browser refuses is reported in
// one warning and the run goes on from memory: reads see what could be read,
// else the defaults, and the changes are kept as changes and tried again at
// each later write (and by flush()), so an increment lands on the stored value.
// A stored value that is not a 32-bit integer is reported once per key and
// reads as the default; it is left in place until the game sets that key.
#pragma once

#include "engine/platform/interfaces.h"
#include "engine/platform/web/key_value_storage.h"

#include <map>
#include <string>
#include <vector>

namespace era {

class LocalStoragePreferences : public PreferencesStore {
public:
    LocalStoragePreferences(KeyValueStorage& storage, std::string prefix);

    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;
    int32_t update(const std::string& key, int32_t defaultValue, const Change& change) override;

    // Tries once more to store what is unsaved. True when nothing is left unsaved.
    bool flush();
    // False while the storage fails or holds back a change of this run.
    bool durable() const { return !failed_ && pending_.empty(); }

private:
    enum class Read { Found, Absent, Unusable, Failed };
    struct Pending {
        int32_t defaultValue = 0;
        std::vector<Change> changes;
    };

    Read read(const std::string& key, int32_t& value, int32_t defaultValue);
    int32_t base(const std::string& key, int32_t defaultValue);
    bool commitPending();
    void storageFailed(const std::string& what, const std::string& error);

    KeyValueStorage& storage_;
    std::string prefix_;
    bool failed_ = false;
    bool warned_ = false;
    std::map<std::string, Pending, std::less<>> pending_;  // changes not yet stored
    std::map<std::string, int32_t, std::less<>> known_;   // last value read or stored
};

}  // namespace era
