#include "engine/serialize/json_document.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <type_traits>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace era {

const char* jsonKindName(const JsonValue& j) {
    switch (j.kind()) {
        case JsonKind::Null: return "null";
        case JsonKind::Boolean: return "true or false";
        case JsonKind::String: return "a string";
        case JsonKind::Array: return "an array";
        case JsonKind::Object: return "an object";
        case JsonKind::Integer:
        case JsonKind::Unsigned:
        case JsonKind::Float: return "a number";
    }
    return "something else";
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A character for a message: itself when printable, else its code.
std::string shown(const char* p, const char* end) {
    if (p >= end) return "the end of the text";
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x21 && c < 0x7f) return std::string("'") + char(c) + "'";
    static const char* hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

static_assert(std::endian::native == std::endian::little, "the parser reads words lowest byte first");

// Values are copied into their blocks' raw room and never destroyed one by one.
static_assert(std::is_trivially_copyable_v<JsonValue> && std::is_trivially_destructible_v<JsonValue>);

// Exact powers of ten: a double holds every one up to 1e22.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The values of the containers still open, innermost last: a stack that
// grows by doubling and is never shrunk, its room raw (values are made in
// place and copied out whole).
class ValueStack {
public:
    ValueStack() = default;
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() { ::operator delete(base_); }

    size_t size() const { return size_t(top_ - base_); }
    JsonValue& operator[](size_t i) const { return base_[i]; }
    JsonValue& back() const { return top_[-1]; }
    void dropTo(size_t n) { top_ = base_ + n; }
    JsonValue& push() {
        if (top_ == end_) grow();
        return *new (top_++) JsonValue;
    }

private:
    void grow() {
        const size_t n = size(), room = n ? n * 2 : 256;
        auto* bigger = static_cast<JsonValue*>(::operator new(room * sizeof(JsonValue)));
        if (n) std::memcpy(static_cast<void*>(bigger), base_, n * sizeof(JsonValue));
        ::operator delete(base_);
        base_ = bigger;
        top_ = bigger + n;
        end_ = bigger + room;
    }
    JsonValue* base_ = nullptr;
    JsonValue* top_ = nullptr;
    JsonValue* end_ = nullptr;
};

}  // namespace

// The text is a std::string, so a NUL follows its last byte: a test for a
// particular character needs no test for the end first. The place being read
// is a local of run(), handed to the helpers inlined into it by reference and
// to the others by value: kept in a register, not reloaded after every store.
class JsonParser {
public:
    JsonParser(JsonDocument& doc, size_t maxStringBytes)
        : doc_(doc), begin_(doc.text_.data()), end_(begin_ + doc.text_.size()),
          maxString_(std::min<size_t>(maxStringBytes, JsonValue::kMaxKeyLength)) {}

    void run() {
        const char* p = begin_;
        if (end_ - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        for (;;) {
            // A value is due.
            skipSpace(p);
            if (p >= end_) failAt(p, "unexpected end of the text, expected a value");
            switch (*p) {
                case '{':
                    ++p;
                    open_.push_back(Open{stack_.size(), true, pendingKey_, nullptr});
                    skipSpace(p);
                    if (*p == '}') {
                        ++p;
                        close();
                        if (!(p = afterValue(p))) return;
                        continue;
                    }
                    p = readKey(p);
                    continue;
                case '[':
                    ++p;
                    open_.push_back(Open{stack_.size(), false, pendingKey_, nullptr});
                    pendingKey_ = {};  // an array's items have none
                    skipSpace(p);
                    if (*p == ']') {
                        ++p;
                        close();
                        if (!(p = afterValue(p))) return;
                        continue;
                    }
                    if (numberStarts(*p) && !(p = numbers(p))) return;
                    continue;
                case '"': {
                    std::string_view s;
                    p = readString(p, s);
                    if (s.size() > maxString_) tooLong(pointer(true), "a string");
                    JsonValue& v = slot();
                    v.setKind(JsonKind::String);
                    v.s_ = s.data();
                    v.n_ = uint32_t(s.size());
                    break;
                }
                case 't': {
                    p = literal(p, "true", 4);
                    JsonValue& v = slot();
                    v.setKind(JsonKind::Boolean);
                    v.b_ = true;
                    break;
                }
                case 'f': {
                    p = literal(p, "false", 5);
                    JsonValue& v = slot();
                    v.setKind(JsonKind::Boolean);
                    v.b_ = false;
                    break;
                }
                case 'n': p = literal(p, "null", 4); slot(); break;
                default:
                    if (numberStarts(*p)) {
                        p = readNumber(p, slot());
                        break;
                    }
                    failAt(p, "unexpected " + shown(p, end_) + ", expected a value");
            }
            if (!(p = afterValue(p))) return;
        }
    }

private:
    struct Open {
        size_t first;  // its values in stack_, from here
        bool object;
        std::string_view key;  // the member this container is the value of
        std::unique_ptr<std::unordered_set<std::string_view>> keys;  // a large object's keys
    };

    static bool numberStarts(char c) { return c == '-' || isDigit(c); }

    // An array's numbers from p (the first one's start) while numbers follow
    // commas: vectors, colours and outlines are most of a scene's arrays, and
    // their items skip the walk's dispatch. Whatever else comes is left to the
    // walk as it is, from the place returned: null when that ended the document.
    ERA_JSON_INLINE const char* numbers(const char* p) {
        for (;;) {
            p = readNumber(p, slot());
            skipSpace(p);
            if (*p != ',') return afterValue(p);
            ++p;
            skipSpace(p);
            if (!numberStarts(*p)) return p;
        }
    }

    [[noreturn]] void failAt(const char* at, const std::string& what) const {
        at = std::min(at, end_);
        size_t line = 0, column = 0;
        place(at, line, column);
        throw JsonSyntaxError(size_t(at - begin_), line, column, "syntax error: " + what);
    }
    // The line and column of `at`, counted from the text that was read, a
    // line at a time (memchr): a message never needs a second parse.
    void place(const char* at, size_t& line, size_t& column) const {
        line = 1;
        const char* lineStart = begin_;
        while (lineStart < at) {
            const void* newline = std::memchr(lineStart, '\n', size_t(at - lineStart));
            if (!newline) break;
            lineStart = static_cast<const char*>(newline) + 1;
            ++line;
        }
        column = size_t(at - lineStart) + 1;
    }
    [[noreturn]] void tooLong(const std::string& where, const char* what) const {
        throw JsonRefusal(where, std::string(what) + " longer than " + std::to_string(maxString_) + " bytes");
    }

    // Eight bytes at `at` as one word, the first byte lowest (little-endian, as
    // every target is).
    static uint64_t word(const char* at) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return w;
    }
    static constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // A high bit in each byte of `w` that is zero; the lowest one is exact.
    static uint64_t zeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

    // Scene files are indented: runs of spaces go eight at a time.
    [[gnu::always_inline]] void skipSpace(const char*& p) const {
        // Most often nothing to skip: every byte above ' ' is no space, and the
        // end (the text's terminating NUL) is below it.
        if (static_cast<unsigned char>(*p) > ' ') return;
        // Next most often one space, after a colon or a comma (p[1] is at
        // most the NUL).
        if (*p == ' ' && static_cast<unsigned char>(p[1]) > ' ') {
            ++p;
            return;
        }
        p = skipSpaceFrom(p);
    }
    const char* skipSpaceFrom(const char* p) const {
        while (end_ - p >= 8) {
            const uint64_t notSpace = word(p) ^ (kOnes * ' ');
            if (notSpace == 0) {
                p += 8;
                continue;
            }
            p += size_t(__builtin_ctzll(notSpace)) >> 3;
            if (!isSpace(*p)) return p;
            ++p;
        }
        while (p < end_ && isSpace(*p)) ++p;
        return p;
    }

    // A new value, made in place (filled field by field, then copied whole
    // only when its container closes), under the member key that is due.
    [[gnu::always_inline]] JsonValue& slot() {
        JsonValue& v = stack_.push();
        v.key_ = pendingKey_.data();
        v.setKeyLength(pendingKey_.size());
        return v;
    }

    // After a value: the place where the next value is due, or null when it
    // was the whole document.
    ERA_JSON_INLINE const char* afterValue(const char* p) {
        for (;;) {
            skipSpace(p);
            if (open_.empty()) {
                if (p != end_) failAt(p, "unexpected " + shown(p, end_) + " after the end of the document");
                doc_.root_ = stack_.back();
                return nullptr;
            }
            const bool object = open_.back().object;
            if (*p == ',') {
                ++p;
                if (object) return readKey(p);
                pendingKey_ = {};
                return p;
            }
            if (*p == (object ? '}' : ']')) {
                ++p;
                close();
                continue;
            }
            failAt(p, "unexpected " + shown(p, end_) + (object ? ", expected ',' or '}'" : ", expected ',' or ']'"));
        }
    }

    // A member's key and its colon; the place of the value that follows returned.
    ERA_JSON_INLINE const char* readKey(const char* p) {
        skipSpace(p);
        if (*p != '"') failAt(p, "unexpected " + shown(p, end_) + ", expected a key in quotes");
        std::string_view key;
        p = readString(p, key);
        Open& o = open_.back();
        pendingKey_ = {};
        if (key.size() > maxString_) tooLong(pointer(false), "a key");
        const size_t count = stack_.size() - o.first;
        bool fresh = true;
        if (o.keys) {
            fresh = o.keys->insert(key).second;
        } else {
            for (size_t i = o.first; i < stack_.size() && fresh; ++i) fresh = !stack_[i].hasKey(key);
            if (count >= 32) {  // past a few dozen members, a set beats comparing each
                o.keys = std::make_unique<std::unordered_set<std::string_view>>();
                for (size_t i = o.first; i < stack_.size(); ++i) o.keys->insert(stack_[i].key());
                o.keys->insert(key);
            }
        }
        if (!fresh) twice(key);
        skipSpace(p);
        if (*p != ':') failAt(p, "unexpected " + shown(p, end_) + ", expected ':' after a key");
        pendingKey_ = key;
        return p + 1;
    }
    [[noreturn]] void twice(std::string_view key) const {
        throw JsonRefusal(pointer(false) + "/" + std::string(key),
                          "the key \"" + std::string(key) + "\" appears twice in one object");
    }

    void close() {
        Open& o = open_.back();
        const size_t n = stack_.size() - o.first;
        const JsonKind kind = o.object ? JsonKind::Object : JsonKind::Array;
        JsonValue* items = allocate(n);
        void* to = items;
        const JsonValue* from = n ? &stack_[o.first] : nullptr;
        // Vectors and colours have a few items: copied without a call.
        switch (n) {
            case 0: break;
            case 1: std::memcpy(to, from, sizeof(JsonValue)); break;
            case 2: std::memcpy(to, from, 2 * sizeof(JsonValue)); break;
            case 3: std::memcpy(to, from, 3 * sizeof(JsonValue)); break;
            case 4: std::memcpy(to, from, 4 * sizeof(JsonValue)); break;
            default: std::memcpy(to, from, n * sizeof(JsonValue));
        }
        stack_.dropTo(o.first);
        pendingKey_ = o.key;
        open_.pop_back();
        JsonValue& v = slot();
        v.setKind(kind);
        v.n_ = uint32_t(n);
        v.items_ = items;
    }

    JsonValue* allocate(size_t n) {
        if (n > blockFree_) {
            // At most 64 KB a block: larger ones are mapped and unmapped for
            // every document (glibc's allocator, and always the sanitizers').
            blockSize_ = blockSize_ ? std::min<size_t>(blockSize_ * 2, 2048) : 64;
            const size_t size = std::max(blockSize_, n);
            // Raw room: every value is copied in whole when its container closes.
            block_ = static_cast<JsonValue*>(::operator new(size * sizeof(JsonValue)));
            doc_.blocks_.emplace_back(block_);
            blockFree_ = size;
        }
        JsonValue* out = block_;
        block_ += n;
        blockFree_ -= n;
        return out;
    }

    // `word` at p, the place past it returned.
    const char* literal(const char* p, const char* word, size_t length) const {
        for (size_t i = 0; i < length; ++i) {
            if (p + i >= end_ || p[i] != word[i]) failAt(p + i, "unexpected " + shown(p + i, end_) + " in " + word);
        }
        return p + length;
    }

    // The JSON pointer of the innermost open value; with `pending`, of the
    // value about to be added to it.
    std::string pointer(bool pending) const {
        std::string out;
        for (size_t i = 0; i < open_.size(); ++i) {
            const bool last = i + 1 == open_.size();
            if (last && !pending) break;
            if (open_[i].object) {
                out += "/";
                out += last ? pendingKey_ : open_[i + 1].key;
            } else {
                const size_t next = last ? stack_.size() : open_[i + 1].first;
                out += "/" + std::to_string(next - open_[i].first);
            }
        }
        return out;
    }

    // One UTF-8 sequence at p (its lead byte at or above 0x80), checked; the
    // place past it returned.
    const char* utf8(const char* p) const {
        const unsigned char c = static_cast<unsigned char>(*p);
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            failAt(p, "ill-formed UTF-8 in a string");
        }
        for (int i = 1; i <= more; ++i) {
            if (p + i >= end_) failAt(p + i, "unexpected end of the text inside a string");
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (b < lo || b > hi) failAt(p + i, "ill-formed UTF-8 in a string");
            lo = 0x80;
            hi = 0xBF;
        }
        return p + more + 1;
    }

    unsigned hex4(const char* at) const {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at + i >= end_) failAt(at + i, "unexpected end of the text inside a string");
            const char c = at[i];
            unsigned d;
            if (isDigit(c)) d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
            else failAt(at + i, "\\u must be followed by four hexadecimal digits");
            v = v * 16 + d;
        }
        return v;
    }

    // A string at p (its opening quote) into `out`, the place past the closing
    // one returned. Points into the text unless it had escapes.
    ERA_JSON_INLINE const char* readString(const char* p, std::string_view& out) {
        const char* start = ++p;
        for (;;) {
            // Eight plain bytes at a time: none a quote, a backslash, a control
            // character or part of a UTF-8 sequence.
            while (end_ - p >= 8) {
                const uint64_t w = word(p);
                const uint64_t special = zeroBytes(w ^ (kOnes * '"')) | zeroBytes(w ^ (kOnes * '\\')) |
                                         ((w - kOnes * 0x20) & ~w & kHighs) | (w & kHighs);
                if (special) {
                    p += size_t(__builtin_ctzll(special)) >> 3;
                    break;
                }
                p += 8;
            }
            if (p >= end_) failAt(p, "unexpected end of the text inside a string");
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out = std::string_view(start, size_t(p - start));
                return p + 1;
            }
            if (c == '\\') break;
            if (c < 0x20) failAt(p, "a control character inside a string (write it as an escape such as \\n)");
            p = c >= 0x80 ? utf8(p) : p + 1;
        }
        return readEscaped(p, start, out);
    }

    // The rest of a string from its first escape at p, `start` its first
    // byte, decoded into `out`; the place past the closing quote returned.
    const char* readEscaped(const char* p, const char* start, std::string_view& out) {
        scratch_.assign(start, size_t(p - start));
        for (;;) {
            if (p >= end_) failAt(p, "unexpected end of the text inside a string");
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                break;
            }
            if (c < 0x20) failAt(p, "a control character inside a string (write it as an escape such as \\n)");
            if (c >= 0x80) {
                const char* from = p;
                p = utf8(p);
                scratch_.append(from, size_t(p - from));
                continue;
            }
            if (c != '\\') {
                scratch_ += char(c);
                ++p;
                continue;
            }
            if (p + 1 >= end_) failAt(p + 1, "unexpected end of the text inside a string");
            const char e = p[1];
            switch (e) {
                case '"': scratch_ += '"'; break;
                case '\\': scratch_ += '\\'; break;
                case '/': scratch_ += '/'; break;
                case 'b': scratch_ += '\b'; break;
                case 'f': scratch_ += '\f'; break;
                case 'n': scratch_ += '\n'; break;
                case 'r': scratch_ += '\r'; break;
                case 't': scratch_ += '\t'; break;
                case 'u': {
                    unsigned code = hex4(p + 2);
                    const char* next = p + 6;
                    if (code >= 0xDC00 && code <= 0xDFFF) failAt(p, "a lone low surrogate (\\uDC00 to \\uDFFF)");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (end_ - next < 2 || next[0] != '\\' || next[1] != 'u') {
                            failAt(next, "a high surrogate must be followed by a low one (\\uDC00 to \\uDFFF)");
                        }
                        const unsigned low = hex4(next + 2);
                        if (low < 0xDC00 || low > 0xDFFF) {
                            failAt(next, "a high surrogate must be followed by a low one (\\uDC00 to \\uDFFF)");
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        next += 6;
                    }
                    if (code < 0x80) {
                        scratch_ += char(code);
                    } else if (code < 0x800) {
                        scratch_ += char(0xC0 | (code >> 6));
                        scratch_ += char(0x80 | (code & 0x3F));
                    } else if (code < 0x10000) {
                        scratch_ += char(0xE0 | (code >> 12));
                        scratch_ += char(0x80 | ((code >> 6) & 0x3F));
                        scratch_ += char(0x80 | (code & 0x3F));
                    } else {
                        scratch_ += char(0xF0 | (code >> 18));
                        scratch_ += char(0x80 | ((code >> 12) & 0x3F));
                        scratch_ += char(0x80 | ((code >> 6) & 0x3F));
                        scratch_ += char(0x80 | (code & 0x3F));
                    }
                    p = next;
                    continue;
                }
                default: failAt(p, "an unknown escape \\" + (e >= 0x21 && e < 0x7f ? std::string(1, e) : shown(p + 1, end_)));
            }
            p += 2;
        }
        if (scratch_.size() > maxString_) {  // refused by the caller: never kept
            out = scratch_;
            return p;
        }
        char* kept = nullptr;
        if (!scratch_.empty()) {
            doc_.strings_.emplace_back(new char[scratch_.size()]);
            kept = doc_.strings_.back().get();
            std::memcpy(kept, scratch_.data(), scratch_.size());
        }
        out = {kept ? kept : "", scratch_.size()};
        return p;
    }

    // A number at p, as the grammar has it; its value exact or nearest. The
    // digits are summed as they are scanned (wrapping past 19 digits, when the
    // sum is not used).
    // The place past it returned.
    ERA_JSON_INLINE const char* readNumber(const char* p, JsonValue& v) {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        if (!isDigit(*p)) failAt(p, "unexpected " + shown(p, end_) + ", expected a digit");
        uint64_t mantissa = 0;
        const char* whole = p;
        if (*p == '0') {
            ++p;
        } else {
            do mantissa = mantissa * 10 + uint64_t(*p++ - '0');
            while (isDigit(*p));
        }
        const char* wholeEnd = p;
        const char* fraction = p;
        const char* fractionEnd = p;
        if (*p == '.') {
            fraction = ++p;
            if (!isDigit(*p)) failAt(p, "unexpected " + shown(p, end_) + ", expected a digit after '.'");
            do mantissa = mantissa * 10 + uint64_t(*p++ - '0');
            while (isDigit(*p));
            fractionEnd = p;
        }
        bool hasExponent = false;
        int exponent = 0;
        if ((*p | 0x20) == 'e') {
            hasExponent = true;
            ++p;
            bool minus = false;
            if (*p == '+' || *p == '-') minus = *p++ == '-';
            if (!isDigit(*p)) failAt(p, "unexpected " + shown(p, end_) + ", expected a digit in the exponent");
            while (isDigit(*p)) {
                if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
                ++p;
            }
            if (minus) exponent = -exponent;
        }
        const size_t wholeDigits = size_t(wholeEnd - whole), fractionDigits = size_t(fractionEnd - fraction);
        if (fractionDigits == 0 && !hasExponent) {
            // An integer: exact while it fits 64 bits (non-negative ones unsigned).
            uint64_t value = mantissa;
            bool fits = true;
            if (wholeDigits >= 20) {
                value = 0;
                for (const char* d = whole; d < wholeEnd; ++d) {
                    const uint64_t digit = uint64_t(*d - '0');
                    if (value > (UINT64_MAX - digit) / 10) fits = false;
                    value = value * 10 + digit;
                }
            }
            if (fits && !negative) {
                v.setKind(JsonKind::Unsigned);
                v.u_ = value;
                return p;
            }
            if (fits && value <= uint64_t(INT64_MAX) + 1) {
                v.setKind(JsonKind::Integer);
                v.i_ = value == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(value);
                return p;
            }
        }
        v.setKind(JsonKind::Float);
        // Up to 19 digits times an exact power of ten: one correctly rounded
        // operation, the same double the C library gives.
        if (wholeDigits + fractionDigits <= 19) {
            const int scale = exponent - int(fractionDigits);
            if (mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
                double d = double(mantissa);
                d = scale < 0 ? d / kPow10[-scale] : d * kPow10[scale];
                v.d_ = negative ? -d : d;
                return p;
            }
        }
        v.d_ = slowNumber(start, p);
        return p;
    }
    // The number from `start` to `end` as the C library reads it.
    double slowNumber(const char* start, const char* end) {
        scratch_.assign(start, size_t(end - start));
        const double d = std::strtod(scratch_.c_str(), nullptr);
        if (std::isinf(d)) {
            size_t line = 0, column = 0;
            place(start, line, column);
            throw JsonSyntaxError(size_t(start - begin_), line, column, "number out of range: " + scratch_);
        }
        return d;
    }

    JsonDocument& doc_;
    const char* begin_;
    const char* end_;
    size_t maxString_;
    ValueStack stack_;
    std::vector<Open> open_;
    std::string_view pendingKey_;  // the key of the member whose value is due
    std::string scratch_;
    JsonValue* block_ = nullptr;
    size_t blockFree_ = 0, blockSize_ = 0;
};

JsonDocument::JsonDocument(std::string text, size_t maxStringBytes) : text_(std::move(text)) {
    JsonParser(*this, maxStringBytes).run();
}

}  // namespace era
