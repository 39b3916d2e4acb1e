// The browser build's stores, over an in-memory stand-in for localStorage, and
// the trace's line sink that hands the page its trace.
#include "engine/platform/analytics.h"
#include "engine/platform/web/local_storage_analytics_sink.h"
#include "engine/platform/web/local_storage_preferences.h"
#include "platform_test_support.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace era::test {
namespace {

// Goes in front of each key. Several tests spell the full entry name out, as in
// "era-runway/level", so a change here has to be made there as well.
const std::string kPrefix = "era-runway/";
// The one entry that holds the whole analytics log, a record per line. Damaged logs are kept
// beside it under the same name plus ".corrupt-" and a number.
const std::string kLog = kPrefix + "analytics";

// Fields not set here keep their defaults. The line-for-line comparison below depends on those
// matching what RecordingAnalytics records for a progression without a score.
AnalyticsEvent progression(ProgressionStatus status, const std::string& id) {
    AnalyticsEvent e;
    e.status = status;
    e.id = id;
    return e;
}

// ---- Preferences ------------------------------------------------------------

using LocalStoragePreferencesTest = PlatformTest;

TEST_F(LocalStoragePreferencesTest, ValuesSurviveANewStoreAsDecimalTextUnderThePrefix) {
    startTrace();
    // Declared outside the block because the stores only work on top of it: it has to outlive
    // both, as the browser's storage outlives a page.
    MemoryKeyValueStorage storage;
    {
        LocalStoragePreferences prefs(storage, kPrefix);
        EXPECT_EQ(prefs.getInt("level", 7), 7);
        EXPECT_FALSE(prefs.hasKey("level"));
        prefs.setInt("level", 3);
        prefs.setInt("min", std::numeric_limits<int32_t>::min());
        prefs.setInt("it's", -5);
    }
    EXPECT_EQ(storage.values.at("era-runway/level"), "3");
    // The smallest int32 has no positive counterpart in 32 bits, so code that handled the sign by
    // negating would fail on it.
    EXPECT_EQ(storage.values.at("era-runway/min"), "-2147483648");

    LocalStoragePreferences reloaded(storage, kPrefix);  // the page after a reload
    EXPECT_EQ(reloaded.getInt("level", 0), 3);
    EXPECT_EQ(reloaded.getInt("min", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(reloaded.getInt("it's", 0), -5);
    EXPECT_TRUE(reloaded.hasKey("level"));
    EXPECT_FALSE(reloaded.hasKey("Level"));
    // One line for each of the three sets; the reads and the second store add none.
    EXPECT_EQ(traced("prefs").size(), 3u);
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_F(LocalStoragePreferencesTest, AValueThatIsNotAnInt32ReadsAsTheDefaultOnceReportedAndIsKept) {
    MemoryKeyValueStorage storage;
    // Each entry breaks in its own way: no digits, one past the int32 maximum, digits followed by
    // a stray letter, and no text. The third shows that the whole text has to parse, since a
    // lenient parser would return 12.
    storage.values = {{"era-runway/level", "two"},
                      {"era-runway/big", "2147483648"},
                      {"era-runway/tail", "12x"},
                      {"era-runway/empty", ""}};
    LocalStoragePreferences prefs(storage, kPrefix);
    // Three rounds over four keys make twelve reads but only four warnings. "empty" is read last
    // in the first round, and later rounds add nothing, so it stays the last warning.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prefs.getInt("level", 4), 4);
        EXPECT_EQ(prefs.getInt("big", 4), 4);
        EXPECT_EQ(prefs.getInt("tail", 4), 4);
        EXPECT_EQ(prefs.getInt("empty", 4), 4);
    }
    EXPECT_EQ(log().warningCount(), 4u) << "once per key, not per read";
    EXPECT_NE(log().lastWarning().find("era-runway/empty"), std::string::npos);
    EXPECT_EQ(storage.values.at("era-runway/level"), "two") << "reading never destroys the old value";
    // A value that cannot be parsed is not a refusal by the storage, which still takes writes.
    EXPECT_TRUE(prefs.durable());

    prefs.setInt("level", 1);
    EXPECT_EQ(prefs.getInt("level", 4), 1);
}

TEST_F(LocalStoragePreferencesTest, StorageTheBrowserRefusesIsReportedOnceAndTheRunGoesOnFromMemory) {
    MemoryKeyValueStorage storage;
    // Refusing before the store is built covers a browser that never allows storage. The read,
    // both writes and the lookups that follow share one warning.
    storage.failing = true;
    LocalStoragePreferences prefs(storage, kPrefix);
    EXPECT_EQ(prefs.getInt("level", 0), 0);
    prefs.setInt("level", 2);
    prefs.setInt("retry", 1);
    EXPECT_EQ(prefs.getInt("level", 0), 2);
    EXPECT_TRUE(prefs.hasKey("retry"));
    EXPECT_FALSE(prefs.durable());
    EXPECT_EQ(log().warningCount(), 1u);
    EXPECT_NE(log().lastWarning().find("storage is switched off"), std::string::npos);
}

TEST_F(LocalStoragePreferencesTest, AFullQuotaMidRunKeepsTheValueForTheRun) {
    MemoryKeyValueStorage storage;
    LocalStoragePreferences prefs(storage, kPrefix);
    prefs.setInt("level", 1);
    storage.failing = true;  // quota reached, or storage cleared and locked by the user
    storage.failure = "QuotaExceededError";
    prefs.setInt("level", 2);
    // The storage still holds "1" from before the failure, so the value kept in memory has to win
    // over the stored one.
    EXPECT_EQ(prefs.getInt("level", 0), 2);
    EXPECT_EQ(log().warningCount(), 1u);
}

// Pending keys are written in key order: the key just changed can be stored
// before a later one is refused, and then reads as stored.
TEST_F(LocalStoragePreferencesTest, AChangeStoredBeforeAnotherKeyIsRefusedReadsAsStored) {
    startTrace();
    MemoryKeyValueStorage storage;
    storage.quotaBytes = 2;  // "7" fits, "12345" does not
    LocalStoragePreferences prefs(storage, kPrefix);
    // This is refused and stays pending, so the update that follows has two keys to write.
    prefs.setInt("score", 12345);
    auto addSeven = [](int32_t v) { return std::optional<int32_t>(v + 7); };
    // "level" sorts before "score", so its 0 + 7 is stored first and only then is 12345 refused
    // again.
    EXPECT_EQ(prefs.update("level", 0, addSeven), 7);
    EXPECT_EQ(storage.values.at("era-runway/level"), "7");
    EXPECT_EQ(prefs.getInt("level", 0), 7);
    EXPECT_EQ(prefs.getInt("score", 0), 12345) << "still kept for the run";
    // One pending key is enough to make the store not durable, even though "level" got through.
    EXPECT_FALSE(prefs.durable());
    std::vector<nlohmann::json> writes = traced("prefs");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back()["key"], "level");
    // The field is left out for a change that was stored, so its absence here means the trace
    // judges this key by itself and not by the failed write of the other.
    EXPECT_FALSE(writes.back().contains("saved"));
    EXPECT_EQ(log().warningCount(), 1u);
}

// Damaged and refused storage, as a table: what "level" and "coins" read as
// (57 and 5 stored) and the one warning. A key is its own entry, so damage to
// one leaves the others: the rest is salvaged without any copying.
struct StorageCase {
    const char* name;
    std::function<void(MemoryKeyValueStorage&)> damage;
    int32_t level;
    int32_t coins;
    const char* warning;  // "" for none
};

// "FlippedBit" turns the '7' of "57" (0x37) into 'w' (0x77), hence the "5w" in its warning.
// 4294967297 is 2^32 + 1 and would pass as level 1 if it were cut to 32 bits. In "Refused" both
// entries are intact but cannot be read, so coins falls to 0 as well.
const StorageCase kStorageCases[] = {
    {"Intact", [](MemoryKeyValueStorage&) {}, 57, 5, ""},
    {"Garbage", [](MemoryKeyValueStorage& s) { s.values["era-runway/level"] = "\x9c\x01z"; }, 0,
     5, "not a 32-bit whole number"},
    {"CutToNothing", [](MemoryKeyValueStorage& s) { s.values["era-runway/level"] = ""; }, 0, 5,
     "not a 32-bit whole number"},
    {"Zeroed", [](MemoryKeyValueStorage& s) { s.values["era-runway/level"] = std::string(2, '\0'); },
     0, 5, "not a 32-bit whole number"},
    {"FlippedBit", [](MemoryKeyValueStorage& s) { s.values["era-runway/level"][1] ^= 0x40; }, 0, 5,
     "holds \"5w\""},
    {"TooBigFor32Bits",
     [](MemoryKeyValueStorage& s) { s.values["era-runway/level"] = "4294967297"; }, 0, 5,
     "holds \"4294967297\""},
    {"BelowZero", [](MemoryKeyValueStorage& s) { s.values["era-runway/level"] = "-1"; }, 0, 5,
     "\"level\" holds -1"},
    {"Refused", [](MemoryKeyValueStorage& s) { s.failing = true; }, 0, 0, "storage is switched off"},
};

TEST_F(LocalStoragePreferencesTest, DamagedOrRefusedStorageKeepsWhatReadsAndWarnsOnce) {
    for (const StorageCase& c : kStorageCases) {
        SCOPED_TRACE(c.name);
        // The cases share one log within a single test, so each has to start from a count of zero.
        log().reset();
        MemoryKeyValueStorage storage;
        storage.values = {{"era-runway/level", "57"}, {"era-runway/coins", "5"}};
        c.damage(storage);
        // Taken after the damage and before the store exists, so any repair or rewrite by the
        // store shows up as a difference.
        std::map<std::string, std::string> before = storage.values;
        LocalStoragePreferences prefs(storage, kPrefix);
        // The second round repeats the same reads to show that they add no warnings.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(prefs.getIntAtLeast("level", 0, 0), c.level);  // as the game reads it
            EXPECT_EQ(prefs.getInt("coins", 0), c.coins);
        }
        EXPECT_EQ(log().warningCount(), *c.warning ? 1u : 0u) << log().lastWarning();
        // Searching for an empty string succeeds in any text, so this line also holds for the case
        // that expects no warning.
        EXPECT_NE(log().lastWarning().find(c.warning), std::string::npos) << log().lastWarning();
        EXPECT_EQ(storage.values, before) << "reading never rewrites a value";
    }
}

TEST_F(LocalStoragePreferencesTest, ChangesMadeWhileRefusedLandOnTheStoredValueOnceItTakesThem) {
    startTrace();
    MemoryKeyValueStorage storage;
    storage.values = {{"era-runway/level", "57"}};
    storage.failing = true;
    LocalStoragePreferences prefs(storage, kPrefix);
    auto win = [](int32_t v) { return std::optional<int32_t>(v + 1); };
    // The stored 57 is out of reach, so the count runs 0 + 1 = 1 and then 2, which is what the
    // player sees meanwhile.
    EXPECT_EQ(prefs.update("level", 0, win), 1) << "nothing could be read: on from the default";
    EXPECT_EQ(prefs.update("level", 0, win), 2);
    EXPECT_FALSE(prefs.flush());
    EXPECT_FALSE(prefs.durable());
    EXPECT_EQ(traced("prefs").back().value("saved", true), false);

    storage.failing = false;
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(prefs.durable());
    // The wins are applied again to the value now readable, 57 + 1 + 1 = 59, instead of storing
    // the 2 shown in between.
    EXPECT_EQ(storage.values.at("era-runway/level"), "59") << "both wins on top of the stored 57";
    EXPECT_EQ(traced("prefs").back()["value"], 59);
    EXPECT_FALSE(traced("prefs").back().contains("saved"));
    EXPECT_EQ(log().warningCount(), 1u);
}

// ---- Analytics --------------------------------------------------------------

using LocalStorageAnalyticsTest = PlatformTest;

TEST_F(LocalStorageAnalyticsTest, TheFunnelReadsBackInOrderAcrossRuns) {
    MemoryKeyValueStorage storage;
    {
        RecordingAnalytics sdk(std::make_unique<LocalStorageAnalyticsSink>(storage, kPrefix));
        sdk.progression(ProgressionStatus::Start, "Level0");
        sdk.progression(ProgressionStatus::Complete, "Level0", 100);
    }
    {
        // The second sink is built over a log that already has two records and has to append to
        // it, which the count and order below confirm.
        RecordingAnalytics sdk(std::make_unique<LocalStorageAnalyticsSink>(storage, kPrefix));
        sdk.design("tutorial_skipped");
    }
    AnalyticsLog funnel = readStoredAnalytics(storage, kPrefix);
    EXPECT_EQ(funnel.corruption, "");
    ASSERT_EQ(funnel.events.size(), 3u);
    EXPECT_EQ(funnel.events[0].status, ProgressionStatus::Start);
    EXPECT_EQ(funnel.events[1].score, 100);
    EXPECT_EQ(funnel.events[2].kind, AnalyticsEvent::Kind::Design);
    EXPECT_EQ(funnel.events[2].id, "tutorial_skipped");
    // The desktop's file format, line for line.
    EXPECT_EQ(storage.values.at(kLog).substr(0, storage.values.at(kLog).find('\n')),
              encodeAnalyticsEvent(progression(ProgressionStatus::Start, "Level0")));
    EXPECT_EQ(log().warningCount(), 0u);
}

TEST_F(LocalStorageAnalyticsTest, ALogThatCannotBeTrustedIsKeptAsideWithoutOverwritingOlderCopies) {
    MemoryKeyValueStorage storage;
    const std::string damaged =
        "not an event\n" + encodeAnalyticsEvent(progression(ProgressionStatus::Start, "Level0")) + "\n";
    storage.values[kLog] = damaged;
    storage.values[kLog + ".corrupt-1"] = "an older copy";

    LocalStorageAnalyticsSink sink(storage, kPrefix);
    EXPECT_TRUE(sink.durable());
    EXPECT_EQ(log().warningCount(), 1u);
    // Number 1 is taken by the older copy, so the next free number is used.
    EXPECT_NE(log().lastWarning().find("analytics.corrupt-2"), std::string::npos);
    EXPECT_EQ(storage.values.at(kLog + ".corrupt-1"), "an older copy");
    EXPECT_EQ(storage.values.at(kLog + ".corrupt-2"), damaged);

    sink.record(progression(ProgressionStatus::Fail, "Level3"));
    AnalyticsLog fresh = readStoredAnalytics(storage, kPrefix);
    // Only the new record is there. "Level0" stays in the copy that was set aside.
    ASSERT_EQ(fresh.events.size(), 1u);
    EXPECT_EQ(fresh.events[0].id, "Level3");
}

TEST_F(LocalStorageAnalyticsTest, AnUnfinishedLastRecordIsCutOffBeforeTheNextOne) {
    MemoryKeyValueStorage storage;
    const std::string whole = encodeAnalyticsEvent(progression(ProgressionStatus::Start, "Level0")) + "\n";
    // The fragment has no closing newline, as when a write stops halfway.
    storage.values[kLog] = whole + "{\"kind\": \"progre";
    LocalStorageAnalyticsSink sink(storage, kPrefix);
    // The cut happens when the sink is built, before any record. Otherwise the next record would
    // continue on the fragment's line and spoil both.
    EXPECT_EQ(storage.values.at(kLog), whole);
    sink.record(progression(ProgressionStatus::Complete, "Level0"));
    // This local hides the log() function for the rest of the test, so the warning count cannot be
    // read below it.
    AnalyticsLog log = readStoredAnalytics(storage, kPrefix);
    EXPECT_EQ(log.corruption, "");
    EXPECT_FALSE(log.tornTail);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(LocalStorageAnalyticsTest, RefusedStorageIsReportedOnceAndEventsStillReachTheTrace) {
    startTrace();
    MemoryKeyValueStorage storage;
    storage.quotaBytes = 100;  // room for one record, not two
    storage.failure = "QuotaExceededError";
    RecordingAnalytics sdk(std::make_unique<LocalStorageAnalyticsSink>(storage, kPrefix));
    sdk.progression(ProgressionStatus::Start, "Level0");
    sdk.progression(ProgressionStatus::Complete, "Level0", 100);
    sdk.progression(ProgressionStatus::Start, "Level1");

    // All three events are traced even though only the first fits the quota: tracing does not wait
    // for the sink to succeed.
    EXPECT_EQ(traced("analytics").size(), 3u);
    EXPECT_EQ(log().warningCount(), 1u);
    EXPECT_NE(log().lastWarning().find("QuotaExceededError"), std::string::npos);
    EXPECT_EQ(readStoredAnalytics(storage, kPrefix).events.size(), 1u) << "what was stored stays";

    MemoryKeyValueStorage off;
    off.failing = true;
    LocalStorageAnalyticsSink unreadable(off, kPrefix);
    EXPECT_FALSE(unreadable.durable());
    unreadable.record(progression(ProgressionStatus::Start, "Level0"));
    // One more than before: the second sink warns for itself, and recording into it adds nothing.
    EXPECT_EQ(log().warningCount(), 2u);
}

// ---- The trace's line sink ----------------------------------------------------

using TraceSinkTest = PlatformTest;

TEST_F(TraceSinkTest, EachLineReachesTheSinkAsOneCompleteObjectUntilClosed) {
    std::vector<std::string> lines;
    EXPECT_FALSE(trace().on());
    // The view is copied into a string because the sink may not count on it after the call.
    // `lines` is captured by reference and has to outlive the open sink.
    trace().openSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(trace().on());
    trace().setClock(31, 1.5, 2.25);
    trace().event("tap").num("x", 540).num("y", 760);
    // The newline and quotes have to be escaped. A raw newline would split the record in two for a
    // reader that goes line by line.
    trace().event("text").str("object", "Canvas/Win/Percentage").str("text", "100%\n\"ok\"");

    ASSERT_EQ(lines.size(), 2u);
    nlohmann::json tap = nlohmann::json::parse(lines[0]);
    // Parsed objects are compared, so the order of the fields does not matter, but a missing or
    // extra one does.
    EXPECT_EQ(tap, nlohmann::json::parse(
                       R"({"frame": 31, "t": 1.5, "rt": 2.25, "ev": "tap", "x": 540, "y": 760})"));
    EXPECT_EQ(nlohmann::json::parse(lines[1])["text"], "100%\n\"ok\"");
    EXPECT_EQ(lines[1].back(), '}') << "no newline: one object per call";

    trace().close();
    EXPECT_FALSE(trace().on());
    // With the trace closed the event is dropped, and the count of 2 below proves it.
    trace().event("tap");
    EXPECT_EQ(lines.size(), 2u);

    // Opening a file replaces the sink.
    trace().openSink([&](std::string_view line) { lines.emplace_back(line); });
    startTrace();
    trace().event("scene").str("name", "Main");
    // Still 2, so the scene event went to the file alone and not to both places.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(traced("scene").size(), 1u);
    trace().setClock(0, 0, 0);
}

}  // namespace
}  // namespace era::test
