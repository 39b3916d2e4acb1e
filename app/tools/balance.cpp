#include "app/tools/balance.h"

#include "app/autoplay.h"
#include "app/runtime.h"
#include "app/stop_signals.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/memory_preferences.h"
#include "engine/serialize/scene_builder.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

namespace app {

using nlohmann::json;

bool parseBot(const std::string& name, BotSpec& out) {
    out = BotSpec{};
    out.name = name;
    auto percent = [](const std::string& digits, double& v) {
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        int n = std::stoi(digits);
        if (n > 100) return false;
        v = n / 100.0;
        return true;
    };
    if (name == "random") {
        out.random = true;
        return true;
    }
    if (name == "late") {
        out.miss = 0.25;  // one checkpoint in four
        return true;
    }
    if (name.rfind("late", 0) == 0) return percent(name.substr(4), out.miss);
    if (name.size() > 1 && name[0] == 'p') return percent(name.substr(1), out.right);
    return false;
}

void wilsonInterval(int wins, int runs, double& low, double& high) {
    if (runs <= 0) {
        low = 0.0;
        high = 1.0;
        return;
    }
    const double z = 1.959963984540054;
    const double n = runs, p = wins / n;
    const double denom = 1.0 + z * z / n;
    const double centre = (p + z * z / (2.0 * n)) / denom;
    const double half = z * std::sqrt(p * (1.0 - p) / n + z * z / (4.0 * n * n)) / denom;
    // At 0 or all wins the bound is exact; rounding would put it a hair off.
    low = wins == 0 ? 0.0 : std::max(0.0, centre - half);
    high = wins == runs ? 1.0 : std::min(1.0, centre + half);
}

RunOutcome playBalanceRun(const std::string& scene, int level, const BotSpec& spec, uint64_t seed,
                          const std::string& contentRoot) {
    RunOutcome out;
    era::MemoryPreferences prefs;
    // The level generator plays the stored level index: start the player there.
    prefs.setInt(game::GamePreferences::level, level);
    era::RecordingAnalytics analytics;
    era::TraceHaptics haptics;
    Runtime runtime({&prefs, &analytics, &haptics}, seed);
    Autoplay bot(spec.random ? "random" : "right", "reload", seed);
    if (!spec.random) bot.setChance(spec.right, spec.miss);
    runtime.load(scene, contentRoot);
    std::vector<era::PointerEvent> pointer;
    era::Engine& engine = runtime.engine();
    size_t seen = 0;
    // Ten attempts of a level take well under this; it only guards against a level that never ends.
    const double limit = 120.0 * kMaxAttempts;
    while (engine.time.unscaledTime < limit) {
        pointer.clear();
        bot.step(engine, pointer);
        runtime.step(1.0 / 30.0, pointer);
        const auto& results = bot.results();
        if (results.size() == seen) continue;
        const LevelResult& r = results[seen];
        if (r.levelIndex != level) out.wrongLevel = 1;
        if (seen == 0) {
            out.played = 1;
            out.won = r.won ? 1 : 0;
            for (int i = 0; i < 3; ++i) out.grades[i] = static_cast<int8_t>(r.grades[i]);
            out.percentage = static_cast<int16_t>(r.percentage);
            out.seconds = static_cast<float>(engine.time.unscaledTime);
        }
        ++seen;
        if (r.won) {
            out.retries = static_cast<int16_t>(seen - 1);
            break;
        }
        if (static_cast<int>(seen) >= kMaxAttempts) break;
    }
    return out;
}

namespace {

const char* kHelp =
    "usage: era-runway balance [options]\n"
    "  Plays every level of a scene many times headless with bots of set accuracy and\n"
    "  reports per level and bot: win rate (95 % Wilson interval), grades, final\n"
    "  percentage, retries until the first win and game time per level.\n"
    "  --scene FILE     scene (default: the game's main scene)\n"
    "  --content-root DIR  the folder its includes must stay inside (as for a run)\n"
    "  --runs N         runs per level and bot (default 200)\n"
    "  --bots LIST      comma-separated: random (as --autoplay random), pNN (NN % right per\n"
    "                   checkpoint: p50, p80, p100), late (right, but lets the timer run out\n"
    "                   at one checkpoint in four), lateNN (NN % of them)\n"
    "                   (default random,p50,p80,p100,late)\n"
    "  --seed N         seed every run's seed is drawn from (default 1)\n"
    "  --jobs N         worker processes (default: every core)\n"
    "  --json           the report as JSON on standard output\n"
    "  --html FILE      the report as one self-contained page with bar charts\n"
    "  exit 0 done, 1 runs missing (a worker died), 2 bad arguments or scene,\n"
    "  128+n stopped by signal n (the report has what was done)\n"
    "  example: era-runway balance --runs 1000 --bots p80,p100 --html balance.html\n";

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

struct LevelName {
    std::string name;
    int year = 0;
};

// The scene's level list, read from the built scene without running it.
std::vector<LevelName> sceneLevels(const std::string& scene, const std::string& contentRoot,
                                   const era::ComponentRegistry& registry) {
    era::SceneSource source;
    source.contentRoot = era::contentRootFor(scene, contentRoot, assetsDirectory());
    era::BuiltScene built = era::buildSceneFile(scene, registry, source);
    std::vector<LevelName> out;
    for (auto* root : built.roots) {
        std::vector<game::LevelGenerator*> gens;
        root->GetComponentsInChildren(gens);
        for (auto* g : gens) {
            for (int i = 0; i < g->levels.Count(); ++i) {
                const auto* info = g->levels[i] ? g->levels[i]->GetComponent<game::LevelInfo>() : nullptr;
                out.push_back(info ? LevelName{info->levelName, info->levelClothe->_year}
                                   : LevelName{g->levels[i] ? g->levels[i]->name : std::string("?"), 0});
            }
            return out;
        }
    }
    return out;
}

struct Tally {
    int runs = 0, wins = 0, played = 0, wrongLevel = 0, wonWithin = 0;
    double gradeSum = 0, gradeSq = 0, pctSum = 0, pctSq = 0, retrySum = 0, secSum = 0, secSq = 0;
    void add(const RunOutcome& r) {
        ++runs;
        played += r.played;
        wrongLevel += r.wrongLevel;
        if (!r.played) return;
        wins += r.won;
        double g = r.grades[0] + r.grades[1] + r.grades[2];
        gradeSum += g;
        gradeSq += g * g;
        pctSum += r.percentage;
        pctSq += double(r.percentage) * r.percentage;
        secSum += r.seconds;
        secSq += double(r.seconds) * r.seconds;
        if (r.retries >= 0) {
            ++wonWithin;
            retrySum += r.retries;
        }
    }
    static double mean(double s, int n) { return n ? s / n : 0.0; }
    static double sd(double s, double sq, int n) {
        if (n < 2) return 0.0;
        double m = s / n;
        return std::sqrt(std::max(0.0, (sq - n * m * m) / (n - 1)));
    }
};

std::string escapeHtml(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '&': o += "&amp;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

}  // namespace

std::string svgBars(const std::vector<std::pair<std::string, double>>& bars, double max, const char* unit,
                    const std::vector<std::pair<double, double>>& whiskers);

// A horizontal bar chart, one bar per label, values 0..max, as inline SVG (the funnel's too).
std::string svgBars(const std::vector<std::pair<std::string, double>>& bars, double max, const char* unit,
                    const std::vector<std::pair<double, double>>& whiskers) {
    const int rowH = 22, labelW = 110, barW = 360;
    char buf[512];
    std::string svg;
    std::snprintf(buf, sizeof buf, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">",
                  labelW + barW + 90, rowH * static_cast<int>(bars.size()) + 4);
    svg += buf;
    for (size_t i = 0; i < bars.size(); ++i) {
        double v = max > 0 ? std::clamp(bars[i].second / max, 0.0, 1.0) : 0.0;
        int y = static_cast<int>(i) * rowH + 2;
        std::snprintf(buf, sizeof buf,
                      "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" font-size=\"13\">%s</text>"
                      "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#c9a24a\"/>",
                      labelW - 6, y + 15, escapeHtml(bars[i].first).c_str(), labelW, y + 2, v * barW, rowH - 6);
        svg += buf;
        if (i < whiskers.size() && max > 0) {
            double lo = labelW + whiskers[i].first / max * barW, hi = labelW + whiskers[i].second / max * barW;
            std::snprintf(buf, sizeof buf,
                          "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\" stroke=\"#2b1d3a\" stroke-width=\"2\"/>",
                          lo, hi, y + rowH / 2, y + rowH / 2);
            svg += buf;
        }
        std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" font-size=\"13\">%.3g%s</text>", labelW + barW + 6,
                      y + 15, bars[i].second, unit);
        svg += buf;
    }
    return svg + "</svg>";
}

int runBalanceCommand(int argc, char** argv) {
    // First: a stop asked while the scene is still being read ends with the conventional status too.
    installStopSignalHandlers();
    std::string scene, html, contentRoot;
    int runs = 200;
    uint64_t seed = 1;
    int jobs = static_cast<int>(std::thread::hardware_concurrency());
    bool asJson = false;
    std::string botList = "random,p50,p80,p100,late";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        auto number = [&](int64_t lo, int64_t hi, int64_t& n) {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            n = std::strtoll(v.c_str(), &end, 10);
            return !v.empty() && *end == '\0' && n >= lo && n <= hi;
        };
        int64_t n = 0;
        bool ok = true;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--scene") {
            ok = value(scene);
        } else if (a == "--content-root") {
            ok = value(contentRoot);
        } else if (a == "--html") {
            ok = value(html);
        } else if (a == "--bots") {
            ok = value(botList);
        } else if (a == "--json") {
            asJson = true;
        } else if (a == "--runs") {
            ok = number(1, 100000000, n);
            runs = static_cast<int>(n);
        } else if (a == "--jobs") {
            ok = number(1, 4096, n);
            jobs = static_cast<int>(n);
        } else if (a == "--seed") {
            ok = number(0, INT64_MAX, n);
            seed = static_cast<uint64_t>(n);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "era-runway balance: bad argument \"%s\"\n%s", a.c_str(), kHelp);
            return 2;
        }
    }
    std::vector<BotSpec> bots;
    for (size_t start = 0; start <= botList.size();) {
        size_t comma = botList.find(',', start);
        std::string name = botList.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        BotSpec b;
        if (!parseBot(name, b)) {
            std::fprintf(stderr, "era-runway balance: unknown bot \"%s\"\n%s", name.c_str(), kHelp);
            return 2;
        }
        bots.push_back(b);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (jobs < 1) jobs = 1;
    if (scene.empty()) scene = mainScenePath();

    std::vector<LevelName> levels;
    {
        Runtime probe;
        try {
            levels = sceneLevels(scene, contentRoot, probe.registry());
        } catch (const era::SceneError& e) {
            std::fprintf(stderr, "era-runway balance: %s\n", e.what());
            return 2;
        }
    }
    if (levels.empty()) {
        std::fprintf(stderr, "era-runway balance: %s has no level list to play\n", scene.c_str());
        return 2;
    }
    const uint64_t total = uint64_t(levels.size()) * bots.size() * uint64_t(runs);
    // Task t: run t / (levels*bots), so a stopped report has every level and bot about evenly.
    auto taskLevel = [&](uint64_t t) { return static_cast<int>((t / bots.size()) % levels.size()); };
    auto taskBot = [&](uint64_t t) { return static_cast<int>(t % bots.size()); };
    auto taskSeed = [&](uint64_t t) { return mix(seed ^ mix(t + 1)); };
    if (jobs > static_cast<int>(total)) jobs = static_cast<int>(total);

    const auto started = std::chrono::steady_clock::now();
    // One process per worker: the game keeps some state process-wide (the current
    // engine, the trace, the log, instance handles), so runtimes share no process.
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (int k = 0; k < jobs; ++k) {
        int p[2];
        if (::pipe(p) != 0) {
            std::perror("era-runway balance: pipe");
            return 2;
        }
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(p[0]);
            for (int fd : fds) ::close(fd);
            for (uint64_t t = static_cast<uint64_t>(k); t < total; t += static_cast<uint64_t>(jobs)) {
                if (stopSignalReceived()) break;
                RunOutcome r;
                try {
                    r = playBalanceRun(scene, taskLevel(t), bots[static_cast<size_t>(taskBot(t))], taskSeed(t), contentRoot);
                } catch (const std::exception&) {
                    r = RunOutcome{};
                }
                r.task = static_cast<uint32_t>(t);
                if (::write(p[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) break;
            }
            ::close(p[1]);
            ::_exit(0);
        }
        ::close(p[1]);
        if (pid < 0) {
            ::close(p[0]);
            break;
        }
        pids.push_back(pid);
        fds.push_back(p[0]);
    }

    std::vector<std::vector<Tally>> tallies(levels.size(), std::vector<Tally>(bots.size()));
    uint64_t done = 0;
    const bool progress = ::isatty(2);
    std::vector<std::string> partial(fds.size());
    size_t open = fds.size();
    bool stopping = false;
    auto lastShown = started;
    while (open > 0) {
        if (!stopping && stopSignalReceived()) {
            stopping = true;  // workers stop after their run; a signal sent to us alone reaches them too
            for (pid_t pid : pids) ::kill(pid, SIGTERM);
        }
        std::vector<pollfd> set;
        for (int fd : fds) {
            if (fd >= 0) set.push_back({fd, POLLIN, 0});
        }
        if (::poll(set.data(), set.size(), 200) < 0 && errno != EINTR) break;
        for (const auto& s : set) {
            if (!(s.revents & (POLLIN | POLLHUP))) continue;
            size_t k = 0;
            while (fds[k] != s.fd) ++k;
            char buf[sizeof(RunOutcome) * 64];
            ssize_t got = ::read(s.fd, buf, sizeof buf);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                ::close(s.fd);
                fds[k] = -1;
                --open;
                continue;
            }
            partial[k].append(buf, static_cast<size_t>(got));
            while (partial[k].size() >= sizeof(RunOutcome)) {
                RunOutcome r;
                std::memcpy(&r, partial[k].data(), sizeof r);
                partial[k].erase(0, sizeof r);
                tallies[static_cast<size_t>(taskLevel(r.task))][static_cast<size_t>(taskBot(r.task))].add(r);
                ++done;
            }
        }
        auto now = std::chrono::steady_clock::now();
        if (progress && now - lastShown > std::chrono::milliseconds(250)) {
            lastShown = now;
            std::fprintf(stderr, "\rbalance: %llu of %llu runs (%.0f%%)", static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total), 100.0 * done / total);
        }
    }
    int workersFailed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++workersFailed;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (progress) std::fprintf(stderr, "\r%60s\r", "");
    const int signal = stopSignalReceived();

    json report = {{"scene", scene},   {"runs_per_level_and_bot", runs}, {"seed", seed},
                   {"jobs", jobs},     {"runs_done", done},              {"runs_asked", total},
                   {"complete", done == total}, {"seconds", seconds},    {"max_attempts", kMaxAttempts},
                   {"levels", json::array()}};
    for (size_t l = 0; l < levels.size(); ++l) {
        json lv = {{"index", l}, {"name", levels[l].name}, {"year", levels[l].year}, {"bots", json::object()}};
        for (size_t b = 0; b < bots.size(); ++b) {
            const Tally& t = tallies[l][b];
            double lo, hi;
            wilsonInterval(t.wins, t.played, lo, hi);
            lv["bots"][bots[b].name] = {
                {"runs", t.runs},
                {"played", t.played},
                {"wins", t.wins},
                {"win_rate", t.played ? double(t.wins) / t.played : 0.0},
                {"win_rate_low", lo},
                {"win_rate_high", hi},
                {"grade_mean", Tally::mean(t.gradeSum, t.played)},
                {"grade_sd", Tally::sd(t.gradeSum, t.gradeSq, t.played)},
                {"percentage_mean", Tally::mean(t.pctSum, t.played)},
                {"percentage_sd", Tally::sd(t.pctSum, t.pctSq, t.played)},
                {"won_within_attempts", t.wonWithin},
                {"retries_to_first_win_mean", Tally::mean(t.retrySum, t.wonWithin)},
                {"seconds_mean", Tally::mean(t.secSum, t.played)},
                {"seconds_sd", Tally::sd(t.secSum, t.secSq, t.played)},
                {"wrong_level", t.wrongLevel}};
        }
        report["levels"].push_back(lv);
    }

    if (asJson) {
        std::printf("%s\n", report.dump(1).c_str());
    } else {
        std::printf("%s: %llu runs in %.2f s with %d worker processes%s\n", scene.c_str(),
                    static_cast<unsigned long long>(done), seconds, jobs, done == total ? "" : " (stopped early)");
        for (const auto& lv : report["levels"]) {
            std::printf("\nlevel %d \"%s\" (%d)\n", lv["index"].get<int>() + 1, lv["name"].get<std::string>().c_str(),
                        lv["year"].get<int>());
            std::printf("  %-8s %6s %7s %15s %12s %13s %8s %10s\n", "bot", "runs", "win", "95% interval", "grade /15",
                        "percentage", "retries", "seconds");
            for (const auto& b : bots) {
                const json& s = lv["bots"][b.name];
                std::printf("  %-8s %6d %6.1f%% %6.1f-%5.1f%% %6.2f±%-5.2f %6.1f±%-5.1f %8.2f %6.1f±%-4.1f\n",
                            b.name.c_str(), s["runs"].get<int>(), 100 * s["win_rate"].get<double>(),
                            100 * s["win_rate_low"].get<double>(), 100 * s["win_rate_high"].get<double>(),
                            s["grade_mean"].get<double>(), s["grade_sd"].get<double>(),
                            s["percentage_mean"].get<double>(), s["percentage_sd"].get<double>(),
                            s["retries_to_first_win_mean"].get<double>(), s["seconds_mean"].get<double>(),
                            s["seconds_sd"].get<double>());
            }
        }
    }
    if (!html.empty()) {
        std::ofstream out(html, std::ios::binary | std::ios::trunc);
        out << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Balance</title><style>"
               "body{font-family:sans-serif;margin:2em;color:#2b1d3a}h2{margin-top:1.6em}"
               "table{border-collapse:collapse}td,th{padding:2px 10px;text-align:right}</style></head><body>"
            << "<h1>Balance: " << escapeHtml(scene) << "</h1><p>" << done << " of " << total << " runs, " << runs
            << " per level and bot, seed " << seed << ", " << jobs << " worker processes, "
            << static_cast<int>(seconds * 100) / 100.0 << " s.</p>";
        for (const auto& lv : report["levels"]) {
            std::vector<std::pair<std::string, double>> win, grade;
            std::vector<std::pair<double, double>> ci;
            for (const auto& b : bots) {
                const json& s = lv["bots"][b.name];
                win.emplace_back(b.name, 100 * s["win_rate"].get<double>());
                ci.emplace_back(100 * s["win_rate_low"].get<double>(), 100 * s["win_rate_high"].get<double>());
                grade.emplace_back(b.name, s["grade_mean"].get<double>());
            }
            out << "<h2>Level " << lv["index"].get<int>() + 1 << ": " << escapeHtml(lv["name"].get<std::string>())
                << " (" << lv["year"].get<int>() << ")</h2><h3>Win rate, with its 95 % interval</h3>"
                << svgBars(win, 100, "%", ci) << "<h3>Mean grade (of 15)</h3>" << svgBars(grade, 15, "", {});
        }
        out << "</body></html>\n";
        if (!out) {
            std::fprintf(stderr, "era-runway balance: cannot write %s\n", html.c_str());
            return 1;
        }
    }
    if (signal) return 128 + signal;
    if (done != total) {
        std::fprintf(stderr, "era-runway balance: %llu of %llu runs missing: %d worker%s died\n",
                     static_cast<unsigned long long>(total - done), static_cast<unsigned long long>(total),
                     workersFailed, workersFailed == 1 ? "" : "s");
        return 1;
    }
    return 0;
}

}  // namespace app
