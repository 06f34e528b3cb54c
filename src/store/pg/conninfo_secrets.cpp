#include "store/pg/conninfo_secrets.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace railway::pg {

namespace {

constexpr std::string_view shown_instead = "*****";

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool is_quote(char c) {
    return c == '\'' || c == '"';
}

// The value after "password" and its '=' at at: quoted (with backslash escapes) or up to the
// next blank; in a URI's query also up to the next '&'.
void keyword_value(std::string_view s, std::size_t at, bool in_query, std::vector<text_span>& out) {
    std::size_t i = at;
    while (i < s.size() && is_blank(s[i])) ++i;
    if (i == s.size() || s[i] != '=') return;
    ++i;
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t end = i;
    if (i < s.size() && s[i] == '\'') {
        end = ++i;
        while (end < s.size() && s[end] != '\'')
            end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
        end = std::min(end, s.size());
    } else {
        while (end < s.size() && !is_blank(s[end]) && !(in_query && s[end] == '&')) ++end;
    }
    if (end > i) out.push_back({i, end - i});
}

void keyword_values(std::string_view s, std::vector<text_span>& out) {
    constexpr std::string_view keyword = "password";
    for (std::size_t i = 0; i + keyword.size() <= s.size(); ++i) {
        const bool match = std::equal(
            keyword.begin(), keyword.end(), s.begin() + i,
            [](char k, char c) { return k == std::tolower(static_cast<unsigned char>(c)); });
        if (!match) continue;
        const bool in_query = i > 0 && (s[i - 1] == '?' || s[i - 1] == '&');
        keyword_value(s, i + keyword.size(), in_query, out);
    }
}

// "scheme:" and any slashes after it, at the start of a user part ("postgresql:/u:p@h").
std::size_t after_scheme(std::string_view part) {
    if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0]))) return 0;
    std::size_t i = 1;
    while (i < part.size() && (std::isalnum(static_cast<unsigned char>(part[i])) ||
                               part[i] == '+' || part[i] == '.' || part[i] == '-'))
        ++i;
    if (i == part.size() || part[i] != ':' || i + 1 == part.size() || part[i + 1] != '/') return 0;
    ++i;
    while (i < part.size() && part[i] == '/') ++i;
    return i;
}

// For each '@', the user part in front of it (from the last "//", blank or quote) and what
// follows its first ':'. An '@' in a password may make several of these; together they cover
// it.
void user_passwords(std::string_view s, std::vector<text_span>& out) {
    for (std::size_t at = s.find('@'); at != std::string_view::npos; at = s.find('@', at + 1)) {
        std::size_t start = at;
        while (start > 0 && !is_blank(s[start - 1]) && !is_quote(s[start - 1]) &&
               !(start >= 2 && s[start - 1] == '/' && s[start - 2] == '/'))
            --start;
        start += after_scheme(s.substr(start, at - start));
        const std::size_t colon = s.find(':', start);
        if (colon < at) out.push_back({colon + 1, at - colon - 1});
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// %XX decoded where it is one; what is not stays as written.
std::string percent_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
            hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

}  // namespace

std::vector<text_span> secret_spans(std::string_view conninfo) {
    std::vector<text_span> spans;
    keyword_values(conninfo, spans);
    user_passwords(conninfo, spans);
    return spans;
}

secret_mask::secret_mask(std::string_view conninfo) {
    for (const text_span& span : secret_spans(conninfo)) {
        const std::string_view raw = conninfo.substr(span.from, span.length);
        for (std::string form : {std::string(raw), unescaped(raw), percent_decoded(raw)})
            if (!form.empty()) secrets_.push_back(std::move(form));
    }
    std::sort(secrets_.begin(), secrets_.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    secrets_.erase(std::unique(secrets_.begin(), secrets_.end()), secrets_.end());
    // A part of a longer one (what precedes an '@' inside a password) is masked with it; on
    // its own it would only blot out letters of every line.
    std::vector<std::string> kept;
    for (std::string& s : secrets_)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const std::string& k) { return k.find(s) != std::string::npos; }))
            kept.push_back(std::move(s));
    secrets_ = std::move(kept);
}

std::string secret_mask::operator()(std::string_view text) const {
    std::string out(text);
    for (const std::string& secret : secrets_)
        for (std::size_t at = out.find(secret); at != std::string::npos;
             at = out.find(secret, at + shown_instead.size()))
            out.replace(at, secret.size(), shown_instead);
    return out;
}

void wipe_secrets(char* conninfo) {
    const std::string_view text(conninfo, std::strlen(conninfo));
    for (const text_span& span : secret_spans(text))
        std::memset(conninfo + span.from, 'x', span.length);
}

}  // namespace railway::pg
