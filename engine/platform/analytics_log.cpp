#include "engine/platform/analytics_log.h"

#include "engine/platform/analytics.h"

#include "engine/serialize/json_document.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace era {

namespace {

// The bytes of a well-formed UTF-8 sequence starting at s[i] (0 if s[i]
// starts none), and how many of them are there before it goes wrong.
std::size_t validPrefix(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        length = 0;
        return 0;
    }
    std::size_t k = 1;
    for (; k < length && i + k < s.size(); ++k) {
        unsigned char c = b(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) break;
    }
    return k;
}

// A JSON string as the log has always stored it: the two-letter escapes
// where JSON has them, other control bytes as \u00xx, everything else as it
// is, and each stretch that is not UTF-8 (ids are game data) as one U+FFFD:
// a byte that starts no sequence, or a sequence cut short, which then ends
// before the byte that cut it.
void appendLogString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                default:
                    if (c < 0x20) {
                        static const char hex[] = "0123456789abcdef";
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += char(c);
                    }
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        const std::size_t good = validPrefix(s, i, length);
        if (length != 0 && good == length) {
            out.append(s.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += good == 0 ? 1 : good;
        }
    }
    out += '"';
}

}  // namespace

// Keys in name order, no spaces: the form the log has been written in from the start.
std::string encodeAnalyticsEvent(const AnalyticsEvent& event) {
    std::string out;
    if (event.kind == AnalyticsEvent::Kind::Progression) {
        out += "{\"id\":";
        appendLogString(out, event.id);
        out += ",\"kind\":\"progression\"";
        if (event.score) out += ",\"score\":" + std::to_string(*event.score);
        out += ",\"status\":";
        appendLogString(out, progressionStatusName(event.status));
    } else {
        out += "{\"kind\":\"design\",\"name\":";
        appendLogString(out, event.id);
    }
    out += '}';
    return out;
}

bool decodeAnalyticsEvent(std::string_view line, AnalyticsEvent& event, std::string& why) {
    std::unique_ptr<JsonDocument> doc;
    try {
        doc = std::make_unique<JsonDocument>(std::string(line), line.size());
    } catch (const std::exception&) {
        doc.reset();  // not JSON, or a key given twice: no record this encoder wrote
    }
    if (!doc || !doc->root().is_object()) {
        why = "not a JSON object";
        return false;
    }
    const JsonValue& j = doc->root();
    auto text = [&](const char* key, std::string& out) {
        const JsonValue* it = j.find(key);
        if (!it || !it->is_string()) {
            why = std::string("no text field \"") + key + "\"";
            return false;
        }
        out = std::string(it->string());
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
        if (const JsonValue* it = j.find("score")) {
            if (!it->is_number_integer() || (it->is_number_unsigned() && it->unsignedInteger() > uint64_t(INT64_MAX)) ||
                it->integer() < std::numeric_limits<int32_t>::min() ||
                it->integer() > std::numeric_limits<int32_t>::max()) {
                why = "score is not a 32-bit integer";
                return false;
            }
            decoded.score = static_cast<int32_t>(it->integer());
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
