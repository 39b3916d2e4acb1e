#include "engine/platform/analytics.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "platform_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace era {
// Only the tests need to compare events.
inline bool operator==(const AnalyticsEvent& a, const AnalyticsEvent& b) {
    bool sameStatus = a.kind == AnalyticsEvent::Kind::Design || a.status == b.status;
    return a.kind == b.kind && sameStatus && a.id == b.id && a.score == b.score;
}
inline std::ostream& operator<<(std::ostream& os, const AnalyticsEvent& e) {
    if (e.kind == AnalyticsEvent::Kind::Design) return os << "design(" << e.id << ")";
    os << "progression(" << progressionStatusName(e.status) << ", " << e.id;
    if (e.score) os << ", " << *e.score;
    return os << ")";
}
}  // namespace era

namespace era::test {
namespace {

using Status = ProgressionStatus;

AnalyticsEvent progressionEvent(Status status, std::string id,
                                std::optional<int32_t> score = std::nullopt) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    e.status = status;
    e.id = std::move(id);
    e.score = score;
    return e;
}

AnalyticsEvent designEvent(std::string name) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Design;
    e.id = std::move(name);
    return e;
}

// ---- RecordingAnalytics and the trace ---------------------------------------

using RecordingAnalyticsTest = PlatformTest;

TEST_F(RecordingAnalyticsTest, TracesEveryEventWithItsFields) {
    startTrace();
    RecordingAnalytics sdk;
    sdk.initialize();
    sdk.progression(Status::Start, "Level0");
    sdk.progression(Status::Complete, "Level0", 100);
    sdk.progression(Status::Fail, "Level1", 0);
    sdk.design("tutorial_skipped");

    auto lines = traced("analytics");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(
        lines[0],
        (nlohmann::json{{"frame", 0}, {"t", 0}, {"rt", 0}, {"ev", "analytics"}, {"kind", "init"}}));
    EXPECT_EQ(lines[1]["kind"], "progression");
    EXPECT_EQ(lines[1]["status"], "start");
    EXPECT_EQ(lines[1]["id"], "Level0");
    EXPECT_FALSE(lines[1].contains("score"));
    EXPECT_EQ(lines[2]["status"], "complete");
    EXPECT_EQ(lines[2]["score"], 100);
    EXPECT_EQ(lines[3]["status"], "fail");
    EXPECT_EQ(lines[3]["id"], "Level1");
    EXPECT_EQ(lines[3]["score"], 0) << "a zero score is still a score";
    EXPECT_EQ(lines[4]["kind"], "design");
    EXPECT_EQ(lines[4]["name"], "tutorial_skipped");
    EXPECT_FALSE(lines[4].contains("id"));
    EXPECT_FALSE(lines[4].contains("status"));
}

TEST_F(RecordingAnalyticsTest, EventsBeforeInitializeAreKeptAndInitializeRunsOnce) {
    startTrace();
    RecordingAnalytics sdk;
    EXPECT_FALSE(sdk.initialized());
    sdk.progression(Status::Start, "Level0");
    sdk.initialize();
    sdk.initialize();
    EXPECT_TRUE(sdk.initialized());
    sdk.progression(Status::Complete, "Level0", 7);

    std::vector<std::string> kinds;
    for (const auto& line : traced("analytics")) kinds.push_back(line["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"progression", "init", "progression"}));
    EXPECT_EQ(sdk.events(),
              (std::vector<AnalyticsEvent>{progressionEvent(Status::Start, "Level0"),
                                           progressionEvent(Status::Complete, "Level0", 7)}));
}

// ---- The stored funnel ------------------------------------------------------

class FileAnalyticsTest : public PlatformTest {
protected:
    fs::path file() const { return temp_ / FileAnalyticsSink::kFileName; }

    void recordRun(const std::vector<AnalyticsEvent>& events) {
        RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(temp_.path()));
        sdk.initialize();
        for (const auto& e : events) {
            if (e.kind == AnalyticsEvent::Kind::Design) {
                sdk.design(e.id);
            } else if (e.score) {
                sdk.progression(e.status, e.id, *e.score);
            } else {
                sdk.progression(e.status, e.id);
            }
        }
    }

    const std::vector<AnalyticsEvent> firstRun_ = {
        progressionEvent(Status::Start, "Level0"),
        progressionEvent(Status::Complete, "Level0", 100),
    };
};

TEST_F(FileAnalyticsTest, FunnelReadsBackInOrderAcrossRuns) {
    // Ids are game data: nothing in them may break the one-line-per-record form.
    std::vector<AnalyticsEvent> secondRun = {
        progressionEvent(Status::Start, "Level \"1\"\n\\ \xc3\xa9re"),
        designEvent("shop;opened"),
        progressionEvent(Status::Fail, "Level \"1\"\n\\ \xc3\xa9re", -3),
    };
    recordRun(firstRun_);
    recordRun(secondRun);

    AnalyticsLog log = readAnalyticsLog(file());
    std::vector<AnalyticsEvent> expected = firstRun_;
    expected.insert(expected.end(), secondRun.begin(), secondRun.end());
    EXPECT_EQ(log.events, expected);
    EXPECT_TRUE(log.corruption.empty()) << log.corruption;
    EXPECT_FALSE(log.tornTail);
    EXPECT_EQ(era::log().warningCount(), 0u);
}

TEST_F(FileAnalyticsTest, AnEventIsOnDiskWhenRecordReturns) {
    // The child stops without closing anything, as a crash would.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* sink = new FileAnalyticsSink(temp_.path());
        for (const auto& e : firstRun_) sink->record(e);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(readAnalyticsLog(file()).events, firstRun_);
}

struct DamagedLogCase {
    const char* name;
    std::string appended;  // after two good records
    friend void PrintTo(const DamagedLogCase& c, std::ostream* os) { *os << c.name; }
};

class TornLogTest : public FileAnalyticsTest,
                    public ::testing::WithParamInterface<DamagedLogCase> {};

TEST_P(TornLogTest, SkipsTheUnfinishedLastRecordAndCarriesOnCleanly) {
    recordRun(firstRun_);
    writeBytes(file(), readBytes(file()) + GetParam().appended);

    AnalyticsLog torn = readAnalyticsLog(file());
    EXPECT_EQ(torn.events, firstRun_);
    EXPECT_TRUE(torn.tornTail);
    EXPECT_TRUE(torn.corruption.empty()) << torn.corruption;

    recordRun({designEvent("after_crash")});
    AnalyticsLog after = readAnalyticsLog(file());
    std::vector<AnalyticsEvent> expected = firstRun_;
    expected.push_back(designEvent("after_crash"));
    EXPECT_EQ(after.events, expected);
    EXPECT_FALSE(after.tornTail);
    EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
}

INSTANTIATE_TEST_SUITE_P(
    Tails, TornLogTest,
    ::testing::Values(DamagedLogCase{"CutMidRecord", "{\"kind\": \"progression\", \"sta"},
                      DamagedLogCase{"GarbledLastLine", "{\"kind\": \x01\x02\xff}\n"},
                      DamagedLogCase{"ZeroFilled", std::string(512, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

struct CorruptLogCase {
    const char* name;
    std::function<void(const fs::path& file)> damage;
    friend void PrintTo(const CorruptLogCase& c, std::ostream* os) { *os << c.name; }
};

class CorruptLogTest : public FileAnalyticsTest,
                       public ::testing::WithParamInterface<CorruptLogCase> {};

TEST_P(CorruptLogTest, IsReportedOnceKeptAsideAndStartedAfresh) {
    GetParam().damage(file());
    bool wasFolder = fs::is_directory(file());
    std::string before = wasFolder ? "" : readBytes(file());
    EXPECT_FALSE(readAnalyticsLog(file()).corruption.empty());

    recordRun({designEvent("fresh")});
    EXPECT_EQ(era::log().warningCount(), 1u);
    EXPECT_NE(era::log().lastWarning().find(file().string()), std::string::npos)
        << era::log().lastWarning();
    fs::path aside = temp_ / "analytics.jsonl.corrupt-1";
    EXPECT_NE(era::log().lastWarning().find(aside.filename().string()), std::string::npos);
    ASSERT_TRUE(fs::exists(aside));
    if (!wasFolder) {
        EXPECT_EQ(readBytes(aside), before);
    }

    EXPECT_EQ(readAnalyticsLog(file()).events, std::vector<AnalyticsEvent>{designEvent("fresh")});
    recordRun({});
    EXPECT_EQ(era::log().warningCount(), 1u) << "the new log opens cleanly";
}

INSTANTIATE_TEST_SUITE_P(
    Logs, CorruptLogTest,
    ::testing::Values(
        CorruptLogCase{"BadRecordBeforeGoodOnes",
                       [](const fs::path& f) {
                           writeBytes(f, "not json\n{\"kind\": \"design\", \"name\": \"x\"}\n");
                       }},
        CorruptLogCase{"JsonThatIsNoEvent",
                       [](const fs::path& f) {
                           writeBytes(f,
                                      "{\"kind\": \"purchase\"}\n{\"kind\": \"design\", "
                                      "\"name\": \"x\"}\n");
                       }},
        CorruptLogCase{"BinaryWithoutANewline",
                       [](const fs::path& f) { writeBytes(f, std::string(300, '\x9c')); }},
        CorruptLogCase{"FolderInItsPlace",
                       [](const fs::path& f) { fs::create_directories(f / "inner"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileAnalyticsTest, WithoutAUsableFolderNothingIsStoredAndNothingBreaks) {
    fs::path notAFolder = temp_ / "data";
    writeBytes(notAFolder, "x");
    startTrace();
    RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(notAFolder));
    sdk.progression(Status::Start, "Level0");

    EXPECT_EQ(era::log().warningCount(), 1u);
    EXPECT_EQ(traced("analytics").size(), 1u) << "the trace still gets the event";
    EXPECT_EQ(readBytes(notAFolder), "x");
}

}  // namespace
}  // namespace era::test

namespace {

// Counts what reaches the durable sink.
struct CountingSink : era::AnalyticsSink {
    int* count;
    explicit CountingSink(int* c) : count(c) {}
    void record(const era::AnalyticsEvent&) override { ++*count; }
};

TEST(RecordingAnalyticsMemory, ALongSessionKeepsTheLatestEventsAndTheSinkGetsThemAll) {
    int stored = 0;
    era::RecordingAnalytics sdk(std::make_unique<CountingSink>(&stored));
    const int total = static_cast<int>(era::RecordingAnalytics::kKeptEvents) * 5 + 7;
    for (int i = 0; i < total; ++i) {
        sdk.progression(era::ProgressionStatus::Start, "Level" + std::to_string(i));
    }
    EXPECT_EQ(stored, total);
    EXPECT_GE(sdk.events().size(), era::RecordingAnalytics::kKeptEvents);
    EXPECT_LT(sdk.events().size(), 2 * era::RecordingAnalytics::kKeptEvents);
    EXPECT_EQ(sdk.events().back().id, "Level" + std::to_string(total - 1));
    // Kept in order, with no gap, up to the latest.
    const auto& kept = sdk.events();
    const int first = total - static_cast<int>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].id, "Level" + std::to_string(first + static_cast<int>(i)));
    }
}

}  // namespace
