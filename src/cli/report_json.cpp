// The report as JSON for scripts: one object on one line, the same figures as the text.
#include <string>

#include "cli/concat.hpp"
#include "cli/report.hpp"
#include "shell/utf8.hpp"

namespace railway {

namespace {

// A JSON string: quotes, backslashes and controls escaped, bytes that make no UTF-8
// character replaced, so that any store label gives valid JSON.
std::string json_string(std::string_view text) {
    // Takes one prefix at a time from the front. A whole character is copied as it stands, so
    // letters beyond ASCII are not escaped.
    std::string out = "\"";
    while (!text.empty()) {
        const utf8::prefix p = utf8::read_prefix(text);
        const std::string_view ch = text.substr(0, p.length);
        text.remove_prefix(p.length);
        if (p.kind != utf8::prefix_kind::character) {
            out += "\\ufffd";
        } else if (ch == "\"" || ch == "\\") {
            out += concat({"\\", ch});
        } else if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            const auto b = static_cast<unsigned char>(ch[0]);
            out += concat({"\\u00", std::string(1, hex[b >> 4]), std::string(1, hex[b & 15])});
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// Only the name is quoted and escaped here; the value goes in as it is, so it must be JSON
// already.
std::string field(std::string_view name, std::string_view json_value) {
    return concat({json_string(name), ":", json_value});
}

// Has a single signature, unlike std::to_string, so it can be passed to joined by name.
std::string number(long long n) {
    return std::to_string(n);
}

// Items joined with commas inside the brackets given.
template <typename Items, typename Item>
std::string joined(char open, const Items& items, Item&& item, char close) {
    // Until the first item is in, out holds just the bracket, so a size above 1 means that a comma
    // is due: 3 and 7 give [3,7], no items give []. Each item must give some text for this to
    // hold.
    std::string out(1, open);
    for (const auto& x : items) {
        if (out.size() > 1) out += ',';
        out += item(x);
    }
    return out + close;
}

std::string class_object(const railway_snapshot& s, train_id t, compartment c, bool seats) {
    const class_load l = load_of(s, t, c);
    std::string out = concat({"{", field("class", number(code_of(c))), ",",
                              field("name", json_string(compartment_name(c))), ",",
                              field("taken", number(l.taken)), ",", field("free", number(l.free)),
                              ",", field("waiting", number(l.waiting))});
    // The load table asks for the counts alone; the map of one train adds the seat numbers behind
    // them.
    if (seats)
        out += concat({",", field("taken_seats", joined('[', taken_seats(s, t, c), number, ']'))});
    return out + "}";
}

// Gives bare fields without braces, for the caller to place inside an object.
std::string train_head(train_id t) {
    return concat({field("train", number(train_of(t).train_no)), ",",
                   field("name", json_string(train_of(t).name))});
}

std::string classes(const railway_snapshot& s, train_id t, bool seats) {
    return field("classes", joined(
                                '[', all_compartments,
                                [&](compartment c) { return class_object(s, t, c, seats); }, ']'));
}

// Opens the outermost object and ends in a comma: the caller must add at least one more field and
// the closing brace.
std::string head(std::string_view where) {
    return concat({"{", field("store", json_string(where)), ",",
                   field("seats_per_class", number(compartment_seats)), ","});
}

}  // namespace

std::string load_table_json(const railway_snapshot& s, std::string_view where) {
    const auto train_object = [&](train_id t) {
        return concat({"{", train_head(t), ",", classes(s, t, false), "}"});
    };
    return concat(
        {head(where), field("trains", joined('[', all_trains, train_object, ']')), "}\n"});
}

std::string train_map_json(const railway_snapshot& s, train_id t, std::string_view where) {
    // An entry without a class is kept in the list and written as class 0.
    const auto entry = [](const waitlist& w) {
        return concat({"{", field("pnr", number(w.PNR)), ",",
                       field("user", json_string(w.p_user.view())), ",",
                       field("class", number(w.cmpt ? code_of(*w.cmpt) : 0)), "}"});
    };
    return concat({head(where), train_head(t), ",", classes(s, t, true), ",",
                   field("waiting_list", joined('[', s.waiting[index_of(t)], entry, ']')), "}\n"});
}

}  // namespace railway
