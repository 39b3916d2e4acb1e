// json_document.h - the scene loader's JSON: one parse into a flat, read-only tree.
//
// A JsonDocument owns its text and every value parsed from it. The values of
// one array or object lie side by side in blocks the document owns, a member
// carries its key, and strings without escapes point into the text: a scene
// file of N values costs a handful of allocations, not several per value, and
// the document can be kept whole (scene reloads build from it again).
//
// The grammar is strict JSON (RFC 8259), as the scene format documents: UTF-8
// checked inside strings, a leading byte-order mark skipped, nesting as deep
// as the input goes (the walk keeps its own stack). Numbers follow the usual
// reading: integers stay integers (non-negative ones as unsigned), others are
// the double nearest the text, and a number beyond a double is an error.
//
// Failures throw JsonSyntaxError with the byte offset (and line and column) of
// the first character that cannot be read, or JsonRefusal with the JSON pointer of a value the
// loader refuses (a key given twice in one object, an over-long string).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Hot steps of reading, made part of their callers where code size costs
// little; in the browser, where every byte is downloaded, the compiler decides.
#ifdef __EMSCRIPTEN__
#define ERA_JSON_INLINE
#else
#define ERA_JSON_INLINE [[gnu::always_inline]]
#endif

namespace era {

enum class JsonKind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

class JsonValue {
public:
    JsonKind kind() const { return kind_(); }
    bool is_null() const { return kind_() == JsonKind::Null; }
    bool is_boolean() const { return kind_() == JsonKind::Boolean; }
    bool is_number() const { return kind_() == JsonKind::Integer || kind_() == JsonKind::Unsigned || kind_() == JsonKind::Float; }
    bool is_number_integer() const { return kind_() == JsonKind::Integer || kind_() == JsonKind::Unsigned; }
    bool is_number_unsigned() const { return kind_() == JsonKind::Unsigned; }
    bool is_string() const { return kind_() == JsonKind::String; }
    bool is_array() const { return kind_() == JsonKind::Array; }
    bool is_object() const { return kind_() == JsonKind::Object; }

    bool boolean() const { return b_; }
    // An integer as signed (an unsigned one above INT64_MAX wraps: check first).
    int64_t integer() const { return kind_() == JsonKind::Unsigned ? int64_t(u_) : i_; }
    uint64_t unsignedInteger() const { return kind_() == JsonKind::Unsigned ? u_ : uint64_t(i_); }
    double number() const {
        return kind_() == JsonKind::Float ? d_ : kind_() == JsonKind::Unsigned ? double(u_) : double(i_);
    }
    std::string_view string() const { return {s_, n_}; }

    // An array's items or an object's members, in the file's order.
    size_t size() const { return kind_() == JsonKind::Array || kind_() == JsonKind::Object ? n_ : 0; }
    const JsonValue* begin() const { return items_; }
    const JsonValue* end() const { return items_ + size(); }
    const JsonValue& operator[](size_t i) const { return items_[i]; }
    // A member's key (empty for an array's item).
    std::string_view key() const { return {key_, keyLength_()}; }
    // The member named `key`, or nullptr.
    const JsonValue* find(std::string_view key) const {
        for (const JsonValue& m : *this) {
            if (m.hasKey(key)) return &m;
        }
        return nullptr;
    }
    // key() == k, the length and first byte compared before the rest; made
    // inline, a field name's known length compares without a call.
    ERA_JSON_INLINE bool hasKey(std::string_view k) const {
        return keyLength_() == k.size() && (k.empty() || (key_[0] == k[0] && std::memcmp(key_, k.data(), k.size()) == 0));
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

private:
    friend class JsonParser;
    // 24 bytes a value: a document's values are walked again by every build,
    // and fewer bytes are fewer cache misses in a large scene.
    static constexpr uint32_t kMaxKeyLength = (1u << 24) - 1;
    void setKind(JsonKind kind) { keyLengthKind_ = (keyLengthKind_ & kMaxKeyLength) | (uint32_t(kind) << 24); }
    void setKeyLength(size_t n) { keyLengthKind_ = (keyLengthKind_ & ~kMaxKeyLength) | uint32_t(n); }

    const char* key_ = nullptr;
    union {
        bool b_;
        int64_t i_;
        uint64_t u_;
        double d_;
        const char* s_;
        const JsonValue* items_;
    };
    uint32_t n_ = 0;  // a string's bytes, a container's values
    uint32_t keyLengthKind_ = 0;  // the key's bytes (low 24 bits) and the kind (high 8)
    JsonKind kind_() const { return JsonKind(keyLengthKind_ >> 24); }
    uint32_t keyLength_() const { return keyLengthKind_ & kMaxKeyLength; }
};
static_assert(sizeof(JsonValue) == 24);

class JsonSyntaxError : public std::runtime_error {
public:
    JsonSyntaxError(size_t offset, size_t line, size_t column, const std::string& what)
        : std::runtime_error(what), offset(offset), line(line), column(column) {}
    size_t offset;        // the byte of the text where reading failed
    size_t line, column;  // the same place counted from 1 as editors do (a column per byte)
};

class JsonRefusal : public std::runtime_error {
public:
    JsonRefusal(std::string where, const std::string& what) : std::runtime_error(what), where(std::move(where)) {}
    std::string where;  // JSON pointer of the refused value
};

class JsonDocument {
public:
    // Throws JsonSyntaxError or JsonRefusal; strings and keys longer than
    // `maxStringBytes` (and than 16 MB, whatever it says) are refused.
    JsonDocument(std::string text, size_t maxStringBytes);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const JsonValue& root() const { return root_; }
    const std::string& text() const { return text_; }

private:
    friend class JsonParser;
    std::string text_;
    JsonValue root_;
    struct FreeBlock {
        void operator()(JsonValue* block) const { ::operator delete(block); }
    };
    std::vector<std::unique_ptr<JsonValue, FreeBlock>> blocks_;  // every container's values, in raw room
    std::vector<std::unique_ptr<char[]>> strings_;      // strings that had escapes, decoded
};

// "a string", "an object", ...: the kind of a value, for messages.
const char* jsonKindName(const JsonValue& j);

}  // namespace era
