// pending_preferences.h - what the durable preferences stores share: a change
// the backend cannot take is kept as a change, not as a value.
//
// A store derives from PendingPreferences and supplies how one key is read and
// how the pending changes are committed. Every write first joins the key's
// pending changes, then all pending changes are committed; what a backend
// refuses stays pending and is tried again at each later write and by flush().
// So an increment made while the backend was away lands on the stored value,
// not on a default. Reads see the stored value with the key's pending changes
// on top; when the backend cannot be read, the last value read or stored, else
// the default.
#pragma once

#include "engine/platform/interfaces.h"

#include <map>
#include <string>
#include <vector>

namespace era {

class PendingPreferences : public PreferencesStore {
public:
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;
    int32_t update(const std::string& key, int32_t defaultValue, const Change& change) override;

    // Tries once more to store what is unsaved. True when nothing is left unsaved.
    bool flush();

protected:
    enum class Read { Found, Absent, Unusable, Failed };
    // Changes not yet stored, in the order they were made.
    struct Pending {
        int32_t defaultValue = 0;
        std::vector<Change> changes;
    };
    // Why pending changes are committed: a backend that waits for a lock can
    // wait less once changes are already unsaved.
    enum class Commit { Change, ChangeWhileUnsaved, Flush };

    // Reads `key` as stored, setting `value` only when Found; `defaultValue`
    // goes into the warning of an unusable value.
    virtual Read readStored(const std::string& key, int32_t& value, int32_t defaultValue) = 0;
    // Stores every pending change (each applied to the value stored now),
    // records what it stored in known_ and traces it, and removes what it
    // stored from pending_. True when nothing is left pending.
    virtual bool commitPending(Commit why) = 0;
    // A read that base() falls back from, and a change left unsaved by update():
    // for a backend that reports these itself rather than inside its hooks.
    virtual void readFailed(const std::string& /*key*/) {}
    virtual void changeUnsaved(const std::string& /*key*/) {}

    // What `key` reads as before its pending changes.
    int32_t base(const std::string& key, int32_t defaultValue);
    // One warning for the run's trouble: later ones are left out of the log.
    void warnOnce(const std::string& message);
    // A warning always given, after which warnOnce() stays quiet.
    void warn(const std::string& message);

    std::map<std::string, Pending, std::less<>> pending_;
    // Last value read or stored: what reads fall back on when the backend
    // stops answering.
    std::map<std::string, int32_t, std::less<>> known_;

private:
    bool warned_ = false;
};

}  // namespace era
