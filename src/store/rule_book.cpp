#include "store/rule_book.hpp"

#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"

namespace railway::rules {

namespace {

bool known_station(int index) {
    return index >= 0 && index < station_count;
}

bool known_status(char status) {
    return status == status_confirmed || status == status_waiting;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += k + 1 == parts.size() ? " and " : ", ";
        out += parts[k];
    }
    return out;
}

}  // namespace

std::string shown(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7f && b != '\\' && b != '"') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

bool known(const passenger& p) {
    return train_index(p.train_no) && known_station(p.frto[0]) && known_station(p.frto[1]) &&
           compartment_from_code(p.cmpt) && known_status(p.status);
}

std::string unknown_booking(std::string_view user, const passenger& p) {
    std::vector<std::string> what;
    if (!train_index(p.train_no)) what.push_back("train " + std::to_string(p.train_no));
    for (const int station : p.frto)
        if (!known_station(station)) what.push_back("station " + std::to_string(station));
    if (!compartment_from_code(p.cmpt)) what.push_back("compartment " + std::to_string(p.cmpt));
    if (!known_status(p.status)) what.push_back("status " + shown(std::string_view(&p.status, 1)));
    return "PNR " + std::to_string(p.PNR) + " of " + std::string(user) + " names " + listed(what) +
           ", which the railway does not have.";
}

std::string unreadable_lines(std::string_view user, std::size_t lines, std::string_view first) {
    // The line without the line break in front of it, and no longer than a line of its own.
    constexpr std::size_t longest = 60;
    if (first.starts_with('\n')) first.remove_prefix(1);
    const std::string quoted =
        '"' + shown(first.substr(0, longest)) + (first.size() > longest ? "..." : "") + '"';
    const std::string head = "The account file of " + std::string(user) + " holds ";
    if (lines == 1) return head + "a line that is no booking: " + quoted + ".";
    return head + std::to_string(lines) + " lines that are no booking, the first " + quoted + ".";
}

}  // namespace railway::rules
