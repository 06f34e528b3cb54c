/*
 * Parses JSON by recursive descent into a tree of json_value and gives typed access to that tree.
 * The reader looks at the next character that is not blank, picks the routine for that kind of
 * value, and objects and arrays come back to the same choice for what they hold. All routines
 * share one offset that only moves forward, and the first mismatch throws with that offset. The
 * accessors check which kind is held and throw instead of converting.
 */
#include "support/json_reader.hpp"

#include <charconv>
#include <stdexcept>

#include "shell/utf8.hpp"

namespace railway::testing {

namespace {

class reader {
  public:
    explicit reader(std::string_view text) : text_(text) {}

    json_value document() {
        json_value v = value();
        skip_space();
        if (at_ < text_.size()) fail("text after the value");
        return v;
    }

  private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("not JSON at offset " + std::to_string(at_) + ": " + why);
    }
    void skip_space() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != text_.npos)
            ++at_;
    }
    // On return the offset stands on the character given and is inside the text, so a caller may
    // step over it with a plain increment.
    char peek() {
        skip_space();
        if (at_ == text_.size()) fail("the text ends");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++at_;
    }
    // Moves the offset only on a full match and skips no blanks, so "- 1" is not read as a number.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    json_value value() {
        const char c = peek();
        if (c == '{') return json_value(members());
        if (c == '[') return json_value(items());
        if (c == '"') return json_value(string());
        if (word("true")) return json_value(true);
        if (word("false")) return json_value(false);
        if (word("null")) return json_value(nullptr);
        // Whatever starts no other kind ends here, so a stray character is reported as "expected a
        // value".
        return json_value(number());
    }

    json_value::object members() {
        json_value::object out;
        expect('{');
        // Only an object that is empty from the start may close here. After a comma the loop
        // insists on a name, so a trailing comma fails.
        if (peek() == '}') return ++at_, out;
        do {
            if (peek() != '"') fail("expected a member name");
            std::string key = string();
            expect(':');
            // The key is moved only when the pair is built, after value() has returned. Repeated
            // names are all kept.
            out.emplace_back(std::move(key), value());
        } while (peek() == ',' && ++at_);
        expect('}');
        return out;
    }

    json_value::array items() {
        json_value::array out;
        expect('[');
        if (peek() == ']') return ++at_, out;
        do out.push_back(value());
        while (peek() == ',' && ++at_);
        expect(']');
        return out;
    }

    unsigned hex4() {
        unsigned code = 0;
        const std::string_view digits = text_.substr(at_, 4);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
        // from_chars stops at the first character that is not a hex digit without reporting an
        // error, so "12G4" is caught only by comparing the end. The size check catches text that
        // ends too early.
        if (digits.size() != 4 || error != std::errc() || end != digits.data() + 4)
            fail("a \\u escape needs four hex digits");
        at_ += 4;
        return code;
    }

    void escape(std::string& out) {
        if (at_ == text_.size()) fail("the text ends in an escape");
        const char e = text_[at_++];
        const std::string_view plain = "\"\\/bfnrt";
        const std::string_view meant = "\"\\/\b\f\n\r\t";
        // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of the
        // second is the line feed.
        if (const auto k = plain.find(e); k != plain.npos) {
            out += meant[k];
            return;
        }
        if (e != 'u') fail("an unknown escape");
        unsigned code = hex4();
        // A high surrogate must be followed at once by an escaped low one. For D83D and DE00 the
        // sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00) {
            if (!word("\\u")) fail("a lone surrogate");
            const unsigned low = hex4();
            if (low < 0xDC00 || low >= 0xE000) fail("a lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
            fail("a lone surrogate");
        }
        out += utf8::encode(code);
    }

    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (at_ == text_.size()) fail("the text ends in a string");
            const char c = text_[at_++];
            if (c == '"') return out;
            // Without the cast, bytes of UTF-8 characters would be negative where char is signed,
            // and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
            if (c == '\\')
                escape(out);
            else
                out += c;
        }
    }

    json_value::number number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - from;
        };
        word("-");
        // A leading zero stands alone: "012" is read as 0, and the caller then fails on the "12"
        // left over.
        if (word("0")) {
        } else if (digits() == 0) {
            fail("expected a value");
        }
        if (word(".") && digits() == 0) fail("a fraction needs digits");
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (!word("+")) word("-");
            if (digits() == 0) fail("an exponent needs digits");
        }
        return {std::string(text_.substr(start, at_ - start))};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

[[noreturn]] void wrong_kind(const char* wanted) {
    throw std::runtime_error(std::string("the JSON value is not ") + wanted);
}

}  // namespace

json_value parse_json(std::string_view text) {
    return reader(text).document();
}

const json_value::object& json_value::members() const {
    if (const auto* o = std::get_if<object>(&data_)) return *o;
    wrong_kind("an object");
}

const json_value& json_value::operator[](std::string_view key) const {
    // The search is linear and the first of several equal names wins.
    for (const auto& [name, v] : members())
        if (name == key) return v;
    throw std::runtime_error("the JSON object has no member \"" + std::string(key) + "\"");
}

const json_value& json_value::operator[](std::size_t i) const {
    const auto* a = std::get_if<array>(&data_);
    if (!a) wrong_kind("an array");
    if (i >= a->size()) throw std::runtime_error("the JSON array has no item " + std::to_string(i));
    return (*a)[i];
}

std::size_t json_value::size() const {
    // Any kind but an array goes on to members(), which throws unless the value is an object.
    if (const auto* a = std::get_if<array>(&data_)) return a->size();
    return members().size();
}

long long json_value::integer() const {
    const auto* n = std::get_if<number>(&data_);
    if (!n) wrong_kind("a number");
    long long v = 0;
    const auto [end, error] = std::from_chars(n->text.data(), n->text.data() + n->text.size(), v);
    // The whole text must be used up, so "1.5" and "1e3" are refused, as is a value too large for
    // long long.
    if (error != std::errc() || end != n->text.data() + n->text.size())
        wrong_kind("a whole number");
    return v;
}

const std::string& json_value::text() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    wrong_kind("a string");
}

bool json_value::boolean() const {
    if (const auto* b = std::get_if<bool>(&data_)) return *b;
    wrong_kind("true or false");
}

}  // namespace railway::testing
