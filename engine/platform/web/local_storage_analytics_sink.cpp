/*
 * Keeps analytics events as lines of text in one storage entry. open() runs at construction and
 * checks what is there, cutting off an unfinished last line or setting a corrupt log aside;
 * record() then reads the whole entry, appends one line and writes it back. Either may call
 * stop(), which clears durable_ for the rest of the sink's life and turns later records into
 * no-ops.
 */
#include "engine/platform/web/local_storage_analytics_sink.h"

#include "engine/core/log.h"

#include <utility>

namespace era {

namespace {
// Bounded so a storage full of old copies cannot turn opening into a long loop.
constexpr int kMaxCopies = 100;
}  // namespace

// Only reads: a corrupt log is returned as parsed, not moved aside as open() would do.
AnalyticsLog readStoredAnalytics(KeyValueStorage& storage, const std::string& prefix) {
    std::string error;
    std::optional<std::string> text =
        storage.get(prefix + LocalStorageAnalyticsSink::kEntryName, error);
    if (!text) {
        AnalyticsLog log;
        if (!error.empty()) log.corruption = "cannot be read: " + error;
        return log;
    }
    return parseAnalyticsLog(*text);
}

LocalStorageAnalyticsSink::LocalStorageAnalyticsSink(KeyValueStorage& storage, std::string prefix)
    : storage_(storage), prefix_(std::move(prefix)) {
    open();
}

// Only the first reason is logged, since durable_ is already false on later calls.
void LocalStorageAnalyticsSink::stop(const std::string& why) {
    if (!durable_) return;
    durable_ = false;
    log().warning("local storage: " + entry() + ": " + why + "; analytics are not stored this run");
}

void LocalStorageAnalyticsSink::open() {
    std::string error;
    std::optional<std::string> text = storage_.get(entry(), error);
    if (!text) {
        if (!error.empty()) stop("cannot be read (" + error + ")");
        return;
    }
    AnalyticsLog existing = parseAnalyticsLog(*text);
    if (existing.corruption.empty()) {
        // A torn tail cannot come from this sink, but another writer may leave
        // one; new records must not join it.
        if (existing.tornTail && !storage_.set(entry(), text->substr(0, existing.validBytes), error)) {
            stop("cannot cut off its unfinished last line (" + error + ")");
        }
        return;
    }
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::string aside = entry() + ".corrupt-" + std::to_string(n);
        std::string probeError;
        // A name is free only if it reads as absent without an error; a taken or unreadable one is
        // passed over. With copies 1 and 2 present, the log goes to 3.
        if (storage_.get(aside, probeError) || !probeError.empty()) continue;
        // The copy is stored before the entry is reset, so when it is refused the old log is still
        // in place.
        if (!storage_.set(aside, *text, error)) {
            stop(existing.corruption + "; cannot keep it as " + aside + " (" + error + ")");
            return;
        }
        if (!storage_.set(entry(), "", error)) {
            stop(existing.corruption + "; kept it as " + aside + " but cannot start a new one (" +
                 error + ")");
            return;
        }
        log().warning("local storage: " + entry() + ": " + existing.corruption + "; kept it as " +
                      aside + " and started a new one");
        return;
    }
    stop(existing.corruption + "; " + std::to_string(kMaxCopies) + " old copies already exist");
}

void LocalStorageAnalyticsSink::record(const AnalyticsEvent& event) {
    if (!durable_) return;
    std::string error;
    std::optional<std::string> text = storage_.get(entry(), error);
    if (!text && !error.empty()) {
        stop("cannot be read (" + error + ")");
        return;
    }
    std::string updated = text.value_or("");
    updated += encodeAnalyticsEvent(event);
    updated += '\n';
    if (!storage_.set(entry(), updated, error)) stop("cannot store an event (" + error + ")");
}

}  // namespace era
