/*
 * Turns analytics logs into counts per level, printed as a table or as JSON, with an HTML page on
 * request. The command parses its arguments, then readFunnel has findLogs group the paths into
 * logs, one per player, and adds up the events parsed from their files. Event counts grow as lines
 * are read, while player counts are settled at the end of each log from two sets of level ids, so
 * a player weighs once per level however often they retry. Paths that can't be read are collected
 * rather than ending the run, and they show in the exit code.
 */
#include "app/tools/funnel.h"

#include "engine/platform/analytics_log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// `ok` is taken right after opening, so an empty file gives an empty string with `ok` true, while
// a file that can't be opened gives false.
std::string readAll(const fs::path& p, bool& ok) {
    std::ifstream in(p, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "Level12" sorts as 12; anything else after every numbered level, by name.
std::pair<long long, std::string> levelOrder(const std::string& id) {
    // Walks back over the digits at the end: for "Level12" it stops at i = 5, leaving "12" to
    // parse.
    size_t i = id.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(id[i - 1]))) --i;
    // Up to 17 digits fit a long long, so stoll can't overflow here. The id is the second key and
    // settles ties such as "Level1" and "Level01".
    if (i < id.size() && id.size() - i < 18) return {std::stoll(id.substr(i)), id};
    return {LLONG_MAX, id};
}

// The logs: each a list of files read in order as one player's log.
std::vector<std::vector<fs::path>> findLogs(const std::vector<std::string>& paths, std::vector<std::string>& bad) {
    std::vector<std::vector<fs::path>> logs;
    auto addFolder = [&](const fs::path& dir, const std::vector<fs::path>& files) {
        // The game's own pair is one log, the rotated older part first.
        std::vector<fs::path> pair;
        // Looping over the names first fixes the order whatever order `files` has. Either part may
        // be absent, and the log is then the other one alone.
        for (const char* name : {"analytics.1.jsonl", "analytics.jsonl"}) {
            for (const auto& f : files) {
                if (f.filename() == name) pair.push_back(f);
            }
        }
        if (!pair.empty()) logs.push_back(pair);
        for (const auto& f : files) {
            // Any other .jsonl is a log of its own: a folder with a.jsonl and b.jsonl counts as
            // two players.
            if (f.filename() != "analytics.1.jsonl" && f.filename() != "analytics.jsonl") logs.push_back({f});
        }
        (void)dir;
    };
    for (const auto& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // Grouping by parent folder keeps players apart: t/1/analytics.jsonl and
            // t/2/analytics.jsonl become two logs, not one pair.
            std::map<fs::path, std::vector<fs::path>> byDir;
            for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (it->is_regular_file(ec) && it->path().extension() == ".jsonl") {
                    byDir[it->path().parent_path()].push_back(it->path());
                }
            }
            for (auto& [dir, files] : byDir) {
                // Directory iteration has no specified order; sorting keeps the logs in the same
                // order from run to run.
                std::sort(files.begin(), files.end());
                addFolder(dir, files);
            }
        } else if (fs::is_regular_file(p, ec)) {
            // A file named directly is one log whatever its name, so passing both analytics parts
            // as separate arguments counts two players, unlike passing their folder.
            logs.push_back({p});
        } else {
            bad.push_back(p);
        }
    }
    return logs;
}

}  // namespace

Funnel readFunnel(const std::vector<std::string>& paths) {
    Funnel f;
    std::map<std::string, FunnelLevel> levels;
    for (const auto& log : findLogs(paths, f.unreadable)) {
        // Counted before reading, so a log whose files fail to open is still in the total.
        ++f.logs;
        // Fresh sets for each log are what make a player's repeats count once.
        std::set<std::string> started, completed;
        for (const auto& file : log) {
            bool ok = false;
            std::string text = readAll(file, ok);
            if (!ok) {
                f.unreadable.push_back(file.string());
                continue;
            }
            era::SkippedLines skipped;
            era::AnalyticsLog parsed = era::parseAnalyticsLines(text, skipped);
            f.damagedLines += static_cast<int64_t>(skipped.count);
            for (const auto& e : parsed.events) {
                if (e.kind == era::AnalyticsEvent::Kind::Design) {
                    ++f.design[e.id];
                    continue;
                }
                FunnelLevel& l = levels[e.id];
                l.id = e.id;
                switch (e.status) {
                    case era::ProgressionStatus::Start:
                        ++l.started;
                        // insert gives false when this log already started the level. Start, fail,
                        // start, complete makes started 2, retried 1, failed 1 and completed 1,
                        // then players 1 and playersCompleted 1 below.
                        if (!started.insert(e.id).second) ++l.retried;
                        break;
                    case era::ProgressionStatus::Complete:
                        ++l.completed;
                        completed.insert(e.id);
                        break;
                    case era::ProgressionStatus::Fail: ++l.failed; break;
                }
            }
        }
        for (const auto& id : started) ++levels[id].players;
        for (const auto& id : completed) {
            // A completion with no start in the same log is left out, which keeps playersCompleted
            // at or below players and the lost share between 0 and 1.
            if (started.count(id)) ++levels[id].playersCompleted;
        }
    }
    for (auto& [id, l] : levels) f.levels.push_back(l);
    // The map is ordered by text, with "Level10" before "Level2"; this puts them in number order.
    std::sort(f.levels.begin(), f.levels.end(),
              [](const FunnelLevel& a, const FunnelLevel& b) { return levelOrder(a.id) < levelOrder(b.id); });
    return f;
}

namespace {

const char* kHelp =
    "usage: era-runway funnel [--json] [--html FILE] LOG...\n"
    "  The level funnel from analytics logs: files, or folders searched for *.jsonl\n"
    "  (a folder's analytics.1.jsonl and analytics.jsonl are one player's log).\n"
    "  Per level: starts, completions, fails, retries, players who reached it and the\n"
    "  share of them lost there (never completed it); design events' counts; damaged\n"
    "  lines are counted and skipped.\n"
    "  --json       the report as JSON on standard output\n"
    "  --html FILE  the report as one self-contained page with bar charts\n"
    "  exit 0 done, 2 bad arguments or a path that can't be read\n"
    "  example: era-runway funnel ~/.local/share/era-runway testers/\n";

// With 8 players of whom 6 completed, the share is 0.25. A level with fails or completions but no
// start has 0 players, hence the guard against dividing by zero.
double lostShare(const FunnelLevel& l) {
    return l.players ? double(l.players - l.playersCompleted) / double(l.players) : 0.0;
}

std::string esc(const std::string& s) {
    std::string o;
    // Meant for text between tags: quotes pass through unchanged.
    for (char c : s) o += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return o;
}

}  // namespace

// Declared outside the unnamed namespace so that it links to app::svgBars; the parameter types
// must match that definition.
std::string svgBars(const std::vector<std::pair<std::string, double>>& bars, double max, const char* unit,
                    const std::vector<std::pair<double, double>>& whiskers);

int runFunnelCommand(int argc, char** argv) {
    std::vector<std::string> paths;
    bool asJson = false;
    std::string html;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--json") {
            asJson = true;
        } else if (a == "--html" && i + 1 < argc) {
            // Consumes the next argument as the file name. A trailing "--html" fails the test
            // above and is reported as a bad argument.
            html = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "era-runway funnel: bad argument \"%s\"\n%s", a.c_str(), kHelp);
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "era-runway funnel: which logs?\n%s", kHelp);
        return 2;
    }
    Funnel f = readFunnel(paths);
    // The report still covers what could be read. These messages go to stderr, so the JSON on
    // stdout stays parseable.
    for (const auto& bad : f.unreadable) std::fprintf(stderr, "era-runway funnel: cannot read %s\n", bad.c_str());

    json out = {{"logs", f.logs}, {"damaged_lines", f.damagedLines}, {"levels", json::array()},
                {"design", f.design}};
    for (const auto& l : f.levels) {
        out["levels"].push_back({{"id", l.id},
                                 {"started", l.started},
                                 {"completed", l.completed},
                                 {"failed", l.failed},
                                 {"retried", l.retried},
                                 {"players", l.players},
                                 {"players_completed", l.playersCompleted},
                                 {"lost_share", lostShare(l)}});
    }
    if (asJson) {
        std::printf("%s\n", out.dump(1).c_str());
    } else {
        std::printf("%lld logs, %lld damaged lines skipped\n", static_cast<long long>(f.logs),
                    static_cast<long long>(f.damagedLines));
        std::printf("  %-10s %8s %9s %7s %8s %8s %7s\n", "level", "started", "completed", "failed", "retried",
                    "players", "lost");
        for (const auto& l : f.levels) {
            std::printf("  %-10s %8lld %9lld %7lld %8lld %8lld %6.1f%%\n", l.id.c_str(),
                        static_cast<long long>(l.started), static_cast<long long>(l.completed),
                        static_cast<long long>(l.failed), static_cast<long long>(l.retried),
                        static_cast<long long>(l.players), 100 * lostShare(l));
        }
        for (const auto& [name, count] : f.design) std::printf("  design %s: %lld\n", name.c_str(), static_cast<long long>(count));
    }
    if (!html.empty()) {
        std::vector<std::pair<std::string, double>> players, lost;
        // Starting at 1 keeps the chart's scale above zero when no level has players.
        double most = 1;
        for (const auto& l : f.levels) {
            players.emplace_back(l.id, double(l.players));
            lost.emplace_back(l.id, 100 * lostShare(l));
            most = std::max(most, double(l.players));
        }
        std::ofstream o(html, std::ios::binary | std::ios::trunc);
        o << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Funnel</title><style>"
             "body{font-family:sans-serif;margin:2em;color:#2b1d3a}</style></head><body><h1>Level funnel</h1><p>"
          << f.logs << " logs, " << f.damagedLines << " damaged lines skipped.</p><h2>Players who reached each level</h2>"
          << svgBars(players, most, "", {}) << "<h2>Share lost at each level</h2>" << svgBars(lost, 100, "%", {})
          << "<h2>Design events</h2><ul>";
        for (const auto& [name, count] : f.design) o << "<li>" << esc(name) << ": " << count << "</li>";
        o << "</ul></body></html>\n";
        // Writes to a stream that failed to open do nothing, so this test catches that too. The 1
        // returned here wins over the 2 for unreadable paths.
        if (!o) {
            std::fprintf(stderr, "era-runway funnel: cannot write %s\n", html.c_str());
            return 1;
        }
    }
    return f.unreadable.empty() ? 0 : 2;
}

}  // namespace app
