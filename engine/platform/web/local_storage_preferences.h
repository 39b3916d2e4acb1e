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

#include "engine/platform/pending_preferences.h"
#include "engine/platform/web/key_value_storage.h"

#include <string>

namespace era {

class LocalStoragePreferences : public PendingPreferences {
public:
    LocalStoragePreferences(KeyValueStorage& storage, std::string prefix);

    // False while the storage fails or holds back a change of this run.
    bool durable() const { return !failed_ && pending_.empty(); }

private:
    // Reports a refusal itself, so it warns on every path that meets one.
    Read readStored(const std::string& key, int32_t& value, int32_t defaultValue) override;
    // Key by key: localStorage has no transactions, and a page is its only writer.
    bool commitPending(Commit why) override;
    void storageFailed(const std::string& what, const std::string& error);

    KeyValueStorage& storage_;
    std::string prefix_;
    bool failed_ = false;
};

}  // namespace era
