// funnel.h - `era-runway funnel`: the level funnel from analytics logs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace app {

struct FunnelLevel {
    std::string id;        // as the events name it: "Level0"
    int64_t started = 0;   // start events
    int64_t completed = 0;
    int64_t failed = 0;
    int64_t retried = 0;   // starts of a level this player had started before
    int64_t players = 0;   // logs that started it
    int64_t playersCompleted = 0;
};

struct Funnel {
    std::vector<FunnelLevel> levels;  // in level order (the number in the id)
    std::map<std::string, int64_t> design;
    int64_t damagedLines = 0;
    int64_t logs = 0;  // one player's log: a file, with its rotated older part
    std::vector<std::string> unreadable;
};

// The logs under `paths`: files, or folders searched for *.jsonl. A folder's
// analytics.1.jsonl is read before its analytics.jsonl, as one log.
Funnel readFunnel(const std::vector<std::string>& paths);

int runFunnelCommand(int argc, char** argv);

}  // namespace app
