#include "engine/platform/analytics_log.h"

#include "engine/platform/analytics.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace era {

using nlohmann::json;

std::string encodeAnalyticsEvent(const AnalyticsEvent& event) {
    json j;
    if (event.kind == AnalyticsEvent::Kind::Progression) {
        j["kind"] = "progression";
        j["status"] = std::string(progressionStatusName(event.status));
        j["id"] = event.id;
        if (event.score) j["score"] = *event.score;
    } else {
        j["kind"] = "design";
        j["name"] = event.id;
    }
    // Ids come from game data; replace bytes that are not UTF-8 rather than throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool decodeAnalyticsEvent(std::string_view line, AnalyticsEvent& event, std::string& why) {
    json j = json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            why = std::string("no text field \"") + key + "\"";
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    std::string kind;
    if (!text("kind", kind)) return false;
    AnalyticsEvent decoded;
    if (kind == "design") {
        decoded.kind = AnalyticsEvent::Kind::Design;
        if (!text("name", decoded.id)) return false;
    } else if (kind == "progression") {
        decoded.kind = AnalyticsEvent::Kind::Progression;
        std::string status;
        if (!text("status", status) || !text("id", decoded.id)) return false;
        if (!progressionStatusFromName(status, decoded.status)) {
            why = "unknown status \"" + status + "\"";
            return false;
        }
        if (auto it = j.find("score"); it != j.end()) {
            if (!it->is_number_integer() ||
                it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                it->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
                why = "score is not a 32-bit integer";
                return false;
            }
            decoded.score = static_cast<int32_t>(it->get<int64_t>());
        }
    } else {
        why = "unknown kind \"" + kind + "\"";
        return false;
    }
    event = std::move(decoded);
    return true;
}

AnalyticsLog parseAnalyticsLog(std::string_view text) {
    AnalyticsLog log;
    std::size_t lastNewline = text.rfind('\n');
    std::size_t terminatedEnd = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;

    std::size_t start = 0;
    int lineNumber = 0;
    while (start < terminatedEnd) {
        std::size_t end = text.find('\n', start);
        ++lineNumber;
        AnalyticsEvent event;
        std::string why;
        if (!decodeAnalyticsEvent(text.substr(start, end - start), event, why)) {
            if (end + 1 == terminatedEnd && !log.events.empty()) {
                log.tornTail = true;  // the last record, cut short or garbled by a crash
            } else {
                log.corruption = "line " + std::to_string(lineNumber) + ": " + why;
            }
            return log;
        }
        log.events.push_back(std::move(event));
        start = end + 1;
        log.validBytes = start;
    }
    if (terminatedEnd < text.size()) {
        if (log.events.empty()) {
            log.corruption = "line " + std::to_string(lineNumber + 1) + ": no complete record";
        } else {
            log.tornTail = true;
        }
    }
    return log;
}

AnalyticsLog parseAnalyticsLines(std::string_view text, SkippedLines& skipped) {
    AnalyticsLog log;
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        std::string_view line = text.substr(start, end - start);
        AnalyticsEvent event;
        std::string why;
        // An empty line is what ending another writer's unfinished record leaves.
        if (!line.empty()) {
            if (decodeAnalyticsEvent(line, event, why)) {
                log.events.push_back(std::move(event));
            } else {
                if (skipped.count++ == 0) skipped.first = "line " + std::to_string(lineNumber) + ": " + why;
            }
        }
        start = end + 1;
    }
    log.tornTail = !text.empty() && text.back() != '\n';
    log.validBytes = text.size();
    return log;
}

}  // namespace era
