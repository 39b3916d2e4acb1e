/*
 * Drives the analytics recorder, its JSON line encoder and decoder, and the sink that appends
 * those lines to a log file. Events are built by two small helpers, sent through
 * RecordingAnalytics or straight into a sink, then read back from the trace or the log and
 * compared as whole lists. Fixtures share a temporary folder, and a fresh sink over that folder
 * stands for a new run of the game. Damage, links, a forked crash, a size limit and rotation are
 * set up on disk before or during the writing. Warning counts show whether a problem was reported,
 * and how often.
 */
#include "engine/platform/analytics.h"
#include "engine/platform/analytics_log.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/native/file_analytics_sink.h"
#include "platform_test_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace era {
// Only the tests need to compare events.
inline bool operator==(const AnalyticsEvent& a, const AnalyticsEvent& b) {
    // Status carries no meaning for a design event, so two design events that differ only there
    // are equal. Kind, id and score are compared for both kinds.
    bool sameStatus = a.kind == AnalyticsEvent::Kind::Design || a.status == b.status;
    return a.kind == b.kind && sameStatus && a.id == b.id && a.score == b.score;
}
// GoogleTest picks this up to print events when a comparison fails. A score is shown only if
// present, so a progression with score 0 prints differently from one without a score.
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

// Leaving the score out gives an empty optional, which is a different event from one with score 0.
AnalyticsEvent progressionEvent(Status status, std::string id,
                                std::optional<int32_t> score = std::nullopt) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    e.status = status;
    e.id = std::move(id);
    e.score = score;
    return e;
}

// A design event's name travels in the id field; status and score keep the defaults of
// AnalyticsEvent.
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
    // Comparing the whole object means that an extra key in the init line fails the test too. The
    // event lines after it are checked field by field.
    EXPECT_EQ(
        lines[0],
        (nlohmann::json{{"frame", 0}, {"t", 0}, {"rt", 0}, {"ev", "analytics"}, {"kind", "init"}}));
    EXPECT_EQ(lines[1]["kind"], "progression");
    EXPECT_EQ(lines[1]["status"], "start");
    EXPECT_EQ(lines[1]["id"], "Level0");
    // A missing score leaves the key out altogether; it is not written as null.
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

// Initialization shows up in the trace but is not an event: three trace lines come out, while
// events() holds just the two progressions. The second initialize() must leave no line of its own.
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

// ---- The stored form of one event ---------------------------------------------

// Logs already on players' devices were written by nlohmann::json (keys in name
// order, no spaces, bytes that are not UTF-8 replaced): the encoder must still
// write exactly that, whatever the id holds.
TEST(AnalyticsLineTest, EncodesEveryIdExactlyAsTheStoredLogsWereWritten) {
    // The explicit length 8 in the "nul" entry keeps the zero byte and what follows it; built from
    // the literal alone, the string would end after three characters.
    const std::vector<std::string> ids = {
        "Level0", "", "Level \"1\"\n\\ \xc3\xa9re", std::string("nul\0byte", 8), "\b\f\t\r\x01\x1f\x7f",
        "\xf0\x9f\x8e\xa9 hat",           // four bytes, kept
        "cut \xe2\x82",                     // a sequence cut short by the end
        "cut \xe2\x82x",                    // ... and by an ASCII byte, which stays
        "\xff\xfe\x80\xc0\xaf",              // bytes that start nothing, each replaced
        "\xe0\x80\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xf0\x8f\xbf\xbf",  // overlong, surrogate, past U+10FFFF
        "\xe2\x82\xe2\x82\xac",              // a cut sequence, then a whole one
    };
    for (const std::string& id : ids) {
        SCOPED_TRACE(::testing::PrintToString(id));
        // Each id is tried in the three shapes a line can have: a design event, a progression with
        // a score and a progression without one.
        for (const AnalyticsEvent& e : {designEvent(id), progressionEvent(Status::Fail, id, -3),
                                        progressionEvent(Status::Start, id)}) {
            // The expected text is built by the JSON library itself. Its objects sort their keys,
            // so a scored progression comes out as id, kind, score, status, whatever order the
            // fields are given in here.
            nlohmann::json j;
            if (e.kind == AnalyticsEvent::Kind::Design) {
                j = {{"kind", "design"}, {"name", id}};
            } else {
                j = {{"kind", "progression"}, {"status", progressionStatusName(e.status)}, {"id", id}};
                if (e.score) j["score"] = *e.score;
            }
            const std::string line = encodeAnalyticsEvent(e);
            EXPECT_EQ(line, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            AnalyticsEvent back;
            std::string why;
            ASSERT_TRUE(decodeAnalyticsEvent(line, back, why)) << why;
            EXPECT_EQ(back.kind, e.kind);
            EXPECT_EQ(back.score, e.score);
            // These three bytes are U+FFFD, the replacement character. Once it stands in the line,
            // the original bytes are gone and the id cannot come back equal; none of the ids
            // contains it to begin with, so its absence means an exact round trip is due.
            if (line.find("\xef\xbf\xbd") == std::string::npos) {
                EXPECT_EQ(back.id, id);
            }
        }
    }
}

// The reason is compared word for word, so changing a message in the decoder means changing it
// here as well.
TEST(AnalyticsLineTest, RefusesLinesNoEncoderWrote) {
    struct Case {
        std::string line;
        std::string why;
    };
    // The score cases sit just outside the 32-bit range: 2147483648 is one above the maximum and
    // -2147483649 one below the minimum. 18446744073709551615 is the largest unsigned 64-bit
    // value; squeezed into a signed 64-bit integer it would turn into -1 and pass a plain range
    // check.
    const std::vector<Case> cases = {
        {"", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{\"kind\": \"design\", \"name\": \"a\"} trailing", "not a JSON object"},
        {"{\"kind\": \"design\", \"name\": \"a\", \"name\": \"b\"}", "not a JSON object"},
        {"{\"kind\": \"design\", \"name\": \"\xff\"}", "not a JSON object"},
        {"{\"kind\": 3}", "no text field \"kind\""},
        {"{\"kind\": \"design\"}", "no text field \"name\""},
        {"{\"kind\": \"progression\", \"status\": \"won\", \"id\": \"L\"}", "unknown status \"won\""},
        {"{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"L\", \"score\": 1.5}",
         "score is not a 32-bit integer"},
        {"{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"L\", \"score\": 2147483648}",
         "score is not a 32-bit integer"},
        {"{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"L\", \"score\": 18446744073709551615}",
         "score is not a 32-bit integer"},
        {"{\"kind\": \"progression\", \"status\": \"start\", \"id\": \"L\", \"score\": -2147483649}",
         "score is not a 32-bit integer"},
        {"{\"kind\": \"purchase\"}", "unknown kind \"purchase\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AnalyticsEvent e;
        std::string why;
        EXPECT_FALSE(decodeAnalyticsEvent(c.line, e, why));
        EXPECT_EQ(why, c.why);
    }
    AnalyticsEvent e;
    std::string why;
    ASSERT_TRUE(decodeAnalyticsEvent(
        "\xef\xbb\xbf { \"score\" : -2147483648 , \"id\":\"L\\u00e9\",\"status\":\"complete\",\"kind\":\"progression\"}", e, why))
        << why;
    EXPECT_EQ(e.id, "L\xc3\xa9");
    EXPECT_EQ(e.score, std::numeric_limits<int32_t>::min());
}

// ---- The stored funnel ------------------------------------------------------

class FileAnalyticsTest : public PlatformTest {
protected:
    fs::path file() const { return temp_ / FileAnalyticsSink::kFileName; }

    // Plays one run of the game. The recorder owns the sink and both are destroyed on return, so a
    // second call has to open the existing log again and continue it.
    void recordRun(const std::vector<AnalyticsEvent>& events) {
        RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(temp_.path()));
        sdk.initialize();
        for (const auto& e : events) {
            if (e.kind == AnalyticsEvent::Kind::Design) {
                sdk.design(e.id);
            } else if (e.score) {
                // Scored and unscored progressions go through different calls, so that an absent
                // score stays absent in the log instead of becoming 0.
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

// The second run's ids hold quotes, a line break, a backslash and a two-byte character. If the
// line break were written raw, one record would become two broken lines and the read-back list
// would no longer match.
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
        // The sink is deliberately never deleted, and _exit skips destructors, exit handlers and
        // the flushing of stdio buffers. Only what record() has already handed to the system can
        // be in the file when the parent reads it.
        auto* sink = new FileAnalyticsSink(temp_.path());
        for (const auto& e : firstRun_) sink->record(e);
        _exit(0);
    }
    int status = 0;
    // The parent has to wait before reading, or it could look at the log while the child is still
    // writing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(readAnalyticsLog(file()).events, firstRun_);
}

struct DamagedLogCase {
    const char* name;
    std::string appended;  // after two good records
    // Without this, GoogleTest would print the raw contents of the struct, zero bytes included, in
    // place of the short case name.
    friend void PrintTo(const DamagedLogCase& c, std::ostream* os) { *os << c.name; }
};

class TornLogTest : public FileAnalyticsTest,
                    public ::testing::WithParamInterface<DamagedLogCase> {};

TEST_P(TornLogTest, SkipsTheUnfinishedLastRecordAndCarriesOnCleanly) {
    recordRun(firstRun_);
    // The appended bytes have no line break at their end, so the file stops in the middle of a
    // line, as it does when a write is interrupted.
    writeBytes(file(), readBytes(file()) + GetParam().appended);

    AnalyticsLog torn = readAnalyticsLog(file());
    EXPECT_EQ(torn.events, firstRun_);
    // An unfinished end is reported through tornTail alone. It is kept apart from corruption,
    // which must stay empty, and the two good records are still returned.
    EXPECT_TRUE(torn.tornTail);
    EXPECT_TRUE(torn.corruption.empty()) << torn.corruption;

    // The new run must close off the fragment with a line break before adding its record.
    // Otherwise "after_crash" would be glued to the fragment and both would be lost as one
    // undecodable line.
    recordRun({designEvent("after_crash")});
    SkippedLines skipped;
    AnalyticsLog after = readAnalyticsLog(file(), &skipped);
    std::vector<AnalyticsEvent> expected = firstRun_;
    expected.push_back(designEvent("after_crash"));
    EXPECT_EQ(after.events, expected);
    EXPECT_FALSE(after.tornTail);
    // The fragment is now an ordinary line in the middle of the file. It therefore counts as
    // skipped, and the tail is whole again.
    EXPECT_EQ(skipped.count, 1u) << "the fragment stays, as one line";
    EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
}

// The lambda turns the case name into part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tails, TornLogTest,
    ::testing::Values(DamagedLogCase{"CutMidRecord", "{\"kind\": \"progression\", \"sta"},
                      DamagedLogCase{"ZeroFilled", std::string(512, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage before the end (a bad block, a hand edit) costs only the lines it hit.
struct DamagedLinesCase {
    const char* name;
    // Each damage text ends with a line break, so the good record after it starts on a line of its
    // own.
    std::string damage;  // written between two good records
    std::size_t skipped;
    friend void PrintTo(const DamagedLinesCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedLinesTest : public FileAnalyticsTest,
                         public ::testing::WithParamInterface<DamagedLinesCase> {};

TEST_P(DamagedLinesTest, KeepsEveryValidLineAndAppendsAfterThem) {
    const std::string good = "{\"kind\": \"design\", \"name\": \"before\"}\n";
    const std::string alsoGood = "{\"kind\": \"design\", \"name\": \"after\"}\n";
    // Written by hand with a space after each colon, unlike the encoder's output, so reading also
    // has to cope with lines in a slightly different layout.
    const std::string old = good + GetParam().damage + alsoGood;
    writeBytes(file(), old);

    recordRun({designEvent("new")});
    EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
    EXPECT_FALSE(fs::exists(temp_ / "analytics.jsonl.corrupt-1"));
    std::string now = readBytes(file());
    // The old bytes must still be an exact prefix of the file. Appending is the one change
    // allowed, so the log must not be rewritten or tidied up when it is opened.
    EXPECT_EQ(now.substr(0, old.size()), old) << "nothing already there is cut or moved";

    SkippedLines skipped;
    AnalyticsLog log = readAnalyticsLog(file(), &skipped);
    EXPECT_EQ(log.events, (std::vector<AnalyticsEvent>{designEvent("before"), designEvent("after"),
                                                       designEvent("new")}));
    EXPECT_EQ(skipped.count, GetParam().skipped);
    EXPECT_EQ(skipped.first.rfind("line 2: ", 0), 0u) << skipped.first;
    EXPECT_TRUE(log.corruption.empty()) << log.corruption;
}

// The last case contains two line breaks and so costs two lines. The zeroed block is 4096 zero
// bytes with a single line break, and counts as one.
INSTANTIATE_TEST_SUITE_P(
    Logs, DamagedLinesTest,
    ::testing::Values(DamagedLinesCase{"NotJson", "not json\n", 1},
                      DamagedLinesCase{"JsonThatIsNoEvent", "{\"kind\": \"purchase\"}\n", 1},
                      DamagedLinesCase{"CutRecordFollowedByOthers", "{\"kind\": \"progr\n", 1},
                      DamagedLinesCase{"ZeroedBlock", std::string(4096, '\0') + "\n", 1},
                      DamagedLinesCase{"GarbledLines", "{\"kind\": \x01\x02\xff}\n\x9c\x9c\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileAnalyticsTest, AFolderInItsPlaceIsKeptAsideAndANewLogStarted) {
    // Creating "inner" makes the log's own path a folder that is not empty. It has to be moved as
    // a whole, and finding "inner" under the new name proves that its contents went along.
    fs::create_directories(file() / "inner");
    recordRun({designEvent("fresh")});
    EXPECT_EQ(era::log().warningCount(), 1u);
    EXPECT_NE(era::log().lastWarning().find(file().string()), std::string::npos)
        << era::log().lastWarning();
    EXPECT_NE(era::log().lastWarning().find("analytics.jsonl.corrupt-1"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(temp_ / "analytics.jsonl.corrupt-1" / "inner"));
    EXPECT_EQ(readAnalyticsLog(file()).events, std::vector<AnalyticsEvent>{designEvent("fresh")});
}

// A link at the log's path, to a file or to nowhere, is never written through.
TEST_F(FileAnalyticsTest, ALinkInPlaceOfTheLogIsRefusedAndNothingIsWrittenThroughIt) {
    const fs::path foreign = temp_ / "someone-elses.txt";
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        // This removes the link left by the round before, not the file it points to, and does
        // nothing when the path is empty. The target is removed separately, so that the second
        // round really has a dangling link.
        fs::remove(file());
        fs::remove(foreign);
        if (!dangling) writeBytes(foreign, "theirs\n");
        fs::create_symlink(foreign, file());
        // Warnings are counted per round, so those of the previous round must be cleared before
        // the sink is built.
        era::log().reset();
        startTrace();

        RecordingAnalytics sdk(std::make_unique<FileAnalyticsSink>(temp_.path()));
        // initialize() is not called, so the single analytics line expected in the trace below is
        // this event.
        sdk.progression(Status::Start, "Level0");

        EXPECT_EQ(era::log().warningCount(), 1u);
        EXPECT_NE(era::log().lastWarning().find("symbolic link"), std::string::npos)
            << era::log().lastWarning();
        EXPECT_NE(era::log().lastWarning().find("not stored"), std::string::npos);
        // In the first round the target exists and must still exist; in the second it was missing
        // and must stay missing.
        EXPECT_EQ(fs::exists(foreign), !dangling) << "no file is created through a dangling link";
        if (!dangling) {
            EXPECT_EQ(readBytes(foreign), "theirs\n");
        }
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_EQ(traced("analytics").size(), 1u) << "the trace still gets the event";
        trace().close();
    }
}

// Two instances on one data folder, one of them unable to finish its writes
// (a file size limit makes them fail part-way, as a full disk does): no record
// the other wrote is lost, and the failing one leaves at most one damaged line.
TEST_F(FileAnalyticsTest, AFailingWriterNeverDestroysAnotherWritersRecords) {
    constexpr int kEach = 400;
    // About a third of what both write together: the limited writer fails from then on.
    constexpr rlim_t kLimit = 10000;
    // The pipe is a starting gate. Nothing is ever written to it; each child blocks in read()
    // until the last write end is closed.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // In the parent this returns the child's pid, or -1 if fork failed. In the child it never
    // returns: each path ends in _exit, so the child cannot run on into the rest of the test. The
    // exit codes 3 to 6 tell which step went wrong.
    auto writer = [&](const char* name, bool limited) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        ::close(start[1]);
        char go;
        // read() returns 0 only when no process holds a write end any more. That is why each child
        // closes its own copy first and the parent closes its copy after both forks.
        if (::read(start[0], &go, 1) != 0) _exit(6);  // both start together, at the pipe's close
        if (limited) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            // The limit applies to this process alone, so the healthy writer can still make the
            // shared file grow past it.
            rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        }
        FileAnalyticsSink sink(temp_.path());
        if (!sink.durable()) _exit(4);
        for (int i = 0; i < kEach; ++i) {
            sink.record(progressionEvent(Status::Start, std::string(name) + "-" + std::to_string(i)));
        }
        // The limited writer fails on many records but must warn exactly once, not once per
        // record.
        _exit(limited && era::log().warningCount() != 1 ? 5 : 0);
    };
    pid_t healthy = writer("healthy", false);
    pid_t failing = writer("failing", true);
    ::close(start[0]);
    ::close(start[1]);
    ASSERT_GE(healthy, 0);
    ASSERT_GE(failing, 0);
    for (pid_t pid : {healthy, failing}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    SkippedLines skipped;
    AnalyticsLog log = readAnalyticsLog(file(), &skipped);
    std::vector<int> healthySeen, failingSeen;
    for (const auto& e : log.events) {
        // Ids look like "healthy-12". Splitting at the last dash gives the writer's name and the
        // number 12, which shows both order and gaps.
        auto dash = e.id.rfind('-');
        int n = std::stoi(e.id.substr(dash + 1));
        (e.id.substr(0, dash) == "healthy" ? healthySeen : failingSeen).push_back(n);
    }
    std::vector<int> all(kEach);
    for (int i = 0; i < kEach; ++i) all[i] = i;
    EXPECT_EQ(healthySeen, all) << "every record of the healthy writer, in order";
    // If all 400 records of the limited writer had been stored, no write would have failed and the
    // checks below would prove nothing.
    ASSERT_LT(failingSeen.size(), std::size_t(kEach)) << "the limit never hit: no test";
    // Stored numbers must run 0, 1, 2 and so on without a gap: once a write has failed, no later
    // record of that writer may appear.
    for (std::size_t i = 0; i < failingSeen.size(); ++i) {
        ASSERT_EQ(failingSeen[i], static_cast<int>(i)) << "the failing writer's stored ones are a prefix";
    }
    EXPECT_LE(skipped.count, 1u) << skipped.first;
    EXPECT_FALSE(log.tornTail);
}

// Rotation with a small size, so a few dozen records cross it several times.
TEST_F(FileAnalyticsTest, RotatesAtItsSizeKeepingThePreviousGenerationAndItsRecordsInOrder) {
    constexpr uint64_t kRotate = 1000;
    const fs::path previous = temp_ / FileAnalyticsSink::kPreviousFileName;
    // Two instances, the second still holding the file the first rotated away.
    FileAnalyticsSink first(temp_.path(), kRotate);
    // Both sinks are open on the same path from the start. Even records go to the first and odd
    // ones to the second, so after one of them rotates, the other must notice and move to the new
    // file before it writes.
    FileAnalyticsSink second(temp_.path(), kRotate);
    constexpr int kRecords = 200;
    for (int i = 0; i < kRecords; ++i) {
        (i % 2 ? second : first).record(progressionEvent(Status::Start, "Level" + std::to_string(i)));
        // The limit holds after every record, so rotation has to come before the write that would
        // cross it. A line for "Level199" takes 56 bytes with its line break: 17 of them make 952,
        // and an 18th would make 1008.
        ASSERT_LE(fs::file_size(file()), kRotate) << "after record " << i;
    }
    EXPECT_EQ(era::log().warningCount(), 0u) << era::log().lastWarning();
    ASSERT_TRUE(fs::exists(previous));
    EXPECT_LE(fs::file_size(previous), kRotate);
    // Rotation happens because the next record no longer fits, so the old file plus at least that
    // record must exceed the limit. A rotation done too early would fail here.
    EXPECT_GT(fs::file_size(previous) + fs::file_size(file()), kRotate)
        << "the previous generation is a full one";

    SkippedLines skipped;
    AnalyticsLog both = readAnalyticsLogs(temp_.path(), &skipped);
    EXPECT_EQ(skipped.count, 0u) << skipped.first;
    ASSERT_FALSE(both.events.empty());
    EXPECT_EQ(both.events.back().id, "Level" + std::to_string(kRecords - 1));
    // The newest records, with no gap and none twice.
    const int oldest = kRecords - static_cast<int>(both.events.size());
    EXPECT_GT(oldest, 0) << "older generations are dropped";
    for (std::size_t i = 0; i < both.events.size(); ++i) {
        ASSERT_EQ(both.events[i].id, "Level" + std::to_string(oldest + static_cast<int>(i)));
    }
}

TEST_F(FileAnalyticsTest, WithoutAUsableFolderNothingIsStoredAndNothingBreaks) {
    // A regular file stands where the data folder should be, so no log can be created inside it.
    // The failure must cost one warning, leave that file as it was and still let the event reach
    // the trace.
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
    // Borrowed from the test. The recorder owns the sink, so the counter is declared before the
    // recorder and outlives it.
    int* count;
    explicit CountingSink(int* c) : count(c) {}
    void record(const era::AnalyticsEvent&) override { ++*count; }
};

TEST(RecordingAnalyticsMemory, ALongSessionKeepsTheLatestEventsAndTheSinkGetsThemAll) {
    int stored = 0;
    era::RecordingAnalytics sdk(std::make_unique<CountingSink>(&stored));
    // Far more events than are kept in memory, plus 7 so that the total is not a multiple of the
    // kept number and the session ends between round figures.
    const int total = static_cast<int>(era::RecordingAnalytics::kKeptEvents) * 5 + 7;
    for (int i = 0; i < total; ++i) {
        sdk.progression(era::ProgressionStatus::Start, "Level" + std::to_string(i));
    }
    EXPECT_EQ(stored, total);
    EXPECT_GE(sdk.events().size(), era::RecordingAnalytics::kKeptEvents);
    // The list in memory may grow beyond kKeptEvents but must stay below twice that number. This
    // leaves room to drop old events in batches instead of one at each call.
    EXPECT_LT(sdk.events().size(), 2 * era::RecordingAnalytics::kKeptEvents);
    EXPECT_EQ(sdk.events().back().id, "Level" + std::to_string(total - 1));
    // Kept in order, with no gap, up to the latest.
    const auto& kept = sdk.events();
    // With no gaps, the number of the oldest kept event follows from the total and the length of
    // the list, and each later one is one higher.
    const int first = total - static_cast<int>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].id, "Level" + std::to_string(first + static_cast<int>(i)));
    }
}

}  // namespace
