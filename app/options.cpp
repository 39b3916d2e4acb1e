#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace app {

namespace {

bool parseInt(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool validPolicy(const std::string& p) {
    if (p == "none" || p == "right" || p == "wrong" || p == "random") return true;
    if (p.empty()) return false;
    for (char c : p) {
        if (c != 'r' && c != 'w' && c != 'n') return false;
    }
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: era-runway [options]\n"
           "  (no options)         a window; with no display it says so and runs --headless\n"
           "  --headless           no window; fixed 1/30 s frames as fast as the machine goes;\n"
           "                       alone, it plays one level with --autoplay random and prints a summary\n"
           "  --scene FILE         scene file (default: the game's main scene)\n"
           "  --content-root DIR   the folder scene includes must stay inside (default: the assets folder\n"
           "                       for a scene in it, else the scene file's own folder)\n"
           "  --data-dir DIR       where preferences and analytics live (default: the per-user data dir)\n"
           "  --seed N             seed of the shared random generator\n"
           "  --autoplay POLICY    none | right | wrong | random | a pattern such as rwr (r, w, n per checkpoint)\n"
           "  --levels N           play N levels, then exit\n"
           "  --next reload|advance  how to go on after a level (default reload)\n"
           "  --max-seconds S      stop after S seconds of game time (headless default 600)\n"
           "  --frames N           stop after N frames\n"
           "  --long-frame F:S     (headless, repeatable) frame F lasts S real seconds (capped at 1/3 s)\n"
           "  --trace FILE         JSON lines, see docs/trace.md (\"-\" for standard output)\n"
           "  --screenshot FILE    (window) write the last frame as PNG\n"
           "  --size WxH           window size (default 540x960)\n"
           "  --record FILE        write the seed, the scene's hash, the options and every tap to FILE\n"
           "  --replay FILE        play a recording back (headless with --headless); same trace\n"
           "  --watch              (window) reload the scene when its file or an included one changes\n"
           "  --help               this text\n"
           "tools: era-runway check|balance|funnel --help\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return false;
        } else if (arg == "--content-root") {
            if (!value(o.contentRoot)) return false;
            if (o.contentRoot.empty()) {
                error = "--content-root needs a folder";
                return false;
            }
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir)) return false;
            if (o.dataDir.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            int64_t n;
            if (!parseInt(v, n) || n < 0) {
                error = "--seed expects a whole number 0 or more, got \"" + v + "\"";
                return false;
            }
            o.seed = static_cast<uint64_t>(n);
        } else if (arg == "--autoplay") {
            if (!value(o.autoplay)) return false;
            if (!validPolicy(o.autoplay)) {
                error = "--autoplay expects none, right, wrong, random or a pattern of r, w and n, got \"" +
                        o.autoplay + "\"";
                return false;
            }
            o.autoplaySet = true;
        } else if (arg == "--levels") {
            if (!value(v)) return false;
            int64_t n;
            if (!parseInt(v, n) || n < 1 || n > 1000000) {
                error = "--levels expects a whole number from 1, got \"" + v + "\"";
                return false;
            }
            o.levels = static_cast<int>(n);
            o.levelsSet = true;
        } else if (arg == "--next") {
            if (!value(o.next)) return false;
            if (o.next != "reload" && o.next != "advance") {
                error = "--next expects reload or advance, got \"" + o.next + "\"";
                return false;
            }
        } else if (arg == "--max-seconds") {
            if (!value(v)) return false;
            // inf would never stop a headless run; nan compares false with everything.
            if (!parseDouble(v, o.maxSeconds) || !(o.maxSeconds > 0) || !std::isfinite(o.maxSeconds)) {
                error = "--max-seconds expects a finite number of seconds above 0, got \"" + v + "\"";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!parseInt(v, o.frames) || o.frames < 1) {
                error = "--frames expects a whole number from 1, got \"" + v + "\"";
                return false;
            }
        } else if (arg == "--long-frame") {
            if (!value(v)) return false;
            auto colon = v.find(':');
            int64_t frame;
            double seconds;
            if (colon == std::string::npos || !parseInt(v.substr(0, colon), frame) || frame < 0 ||
                !parseDouble(v.substr(colon + 1), seconds) || !(seconds > 0) || !std::isfinite(seconds)) {
                error = "--long-frame expects FRAME:SECONDS such as 120:0.3 (a frame from 0, seconds above 0), got \"" +
                        v + "\"";
                return false;
            }
            o.longFrames[static_cast<uint64_t>(frame)] = seconds;
        } else if (arg == "--trace") {
            if (!value(o.trace)) return false;
        } else if (arg == "--record") {
            if (!value(o.record)) return false;
        } else if (arg == "--replay") {
            if (!value(o.replay)) return false;
        } else if (arg == "--watch") {
            o.watch = true;
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (arg == "--size") {
            if (!value(v)) return false;
            auto x = v.find('x');
            int64_t w, h;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size expects WIDTHxHEIGHT such as 540x960, got \"" + v + "\"";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace app
