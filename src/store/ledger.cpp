#include "store/ledger.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "store/account_format.hpp"
#include "store/data_dir_layout.hpp"
#include "store/file_ops.hpp"
#include "store/rule_book.hpp"

namespace railway {

scan_outcome scan_accounts(file_system& fs, const held_dir& root, record_visitor& visit) {
    const auto names = fs.list(root);
    if (!names) return {false, root.path, names.failure()};
    // One buffer for every file: a directory may hold a hundred thousand.
    read_buffer text;
    for (const std::string& name : *names) {
        const auto user = account_of_file(name);
        if (!user) continue;
        const auto read = read_file_into(fs, root, name, text);
        // Gone since the listing: no account, nothing held.
        if (!read && read.failure().kind == io_error_kind::not_found) continue;
        if (!read) return {false, root.path + '/' + name, read.failure()};
        if (!has_one_name(fs, root, {}, text.file()))
            return {false, root.path + '/' + name, io_error(EMLINK)};
        account_reader in(*read);
        visit.account(*user, in.token());
        while (const auto line = in.next_line()) {
            if (line->kept.empty())
                visit.booking(*user, line->booking);
            else if (line->torn)
                visit.torn(*user, in.before_line());
            else
                visit.unreadable(*user, line->kept);
        }
    }
    return {};
}

void ledger_builder::booking(std::string_view user, const passenger& p) {
    l_.highest_pnr = std::max(l_.highest_pnr, p.PNR);
    const auto at = compartment_booked(p);
    if (!rules::known(p)) l_.unknown.push_back(rules::unknown_booking(user, p));
    if (!at) return;
    const auto [train, cmpt] = *at;
    const int t = index_of(train);
    if (p.status == status_confirmed) {
        ++l_.confirmed[t][slot_of(cmpt)];
        if (l_.held.holders(train, cmpt, p.seatno) > 0)
            l_.double_seats.push_back(rules::seat_held_twice(p.train_no, p.cmpt, p.seatno));
        l_.held.hold(train, cmpt, p.seatno);
    } else if (p.status == status_waiting) {
        // The bookings of an account come together.
        if (names_.empty() || user != last_user_) {
            names_.emplace_back(user);
            last_user_ = user;
        }
        waiting_[t].push_back({p.PNR, static_cast<std::uint32_t>(names_.size() - 1), cmpt});
    }
}

void ledger_builder::torn(std::string_view user, std::string_view whole) {
    l_.torn.emplace_back(user, whole);
}

void ledger_builder::unreadable(std::string_view user, std::string_view line) {
    // The lines of one account come together.
    if (damaged_.empty() || damaged_.back().user != user)
        damaged_.push_back({std::string(user), std::string(line), 0});
    ++damaged_.back().lines;
}

namespace {

// A stable sort by PNR, digit by digit of its distance from the smallest: the lists are long,
// their PNRs close together, and a comparison sort of them cost more than reading the files.
template <typename entry>
void radix_sort_by_pnr(std::vector<entry>& list, std::vector<entry>& scratch) {
    constexpr int digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const auto [low, high] = std::minmax_element(
        list.begin(), list.end(), [](const entry& a, const entry& b) { return a.PNR < b.PNR; });
    const unsigned long long lowest = static_cast<unsigned long long>(low->PNR);
    const unsigned long long range = static_cast<unsigned long long>(high->PNR) - lowest;
    scratch.resize(list.size());
    std::array<std::size_t, buckets> start{};
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += digit_bits) {
        const auto digit = [&](const entry& w) {
            return ((static_cast<unsigned long long>(w.PNR) - lowest) >> shift) & (buckets - 1);
        };
        start.fill(0);
        for (const entry& w : list) ++start[digit(w)];
        std::size_t at = 0;
        for (std::size_t& b : start) at += std::exchange(b, at);
        for (const entry& w : list) scratch[start[digit(w)]++] = w;
        list.swap(scratch);
    }
}

}  // namespace

// PNR order, and the holders of one PNR (only in damaged files) in name order.
void ledger_builder::sort_waiting(std::vector<waiting_entry>& list,
                                  std::vector<waiting_entry>& scratch) const {
    const auto before = [&](const waiting_entry& a, const waiting_entry& b) {
        return a.PNR != b.PNR ? a.PNR < b.PNR : names_[a.name] < names_[b.name];
    };
    if (std::is_sorted(list.begin(), list.end(), before)) return;
    radix_sort_by_pnr(list, scratch);
    for (auto run = list.begin(); run != list.end();) {
        const auto next = std::find_if(run, list.end(),
                                       [&](const waiting_entry& w) { return w.PNR != run->PNR; });
        if (next - run > 1) std::sort(run, next, before);
        run = next;
    }
}

ledger ledger_builder::finish() {
    std::vector<waiting_entry> scratch;
    for (int t = 0; t < train_count; ++t) {
        std::vector<waiting_entry>& found = waiting_[t];
        sort_waiting(found, scratch);
        std::vector<waitlist>& list = l_.waiting[t];
        list.reserve(found.size());
        for (const waiting_entry& w : found) list.push_back({names_[w.name], w.PNR, w.cmpt});
        std::vector<waiting_entry>().swap(found);
    }
    for (const damaged_file& f : damaged_)
        l_.unknown.push_back(rules::unreadable_lines(f.user, f.lines, f.first));
    return std::move(l_);
}

}  // namespace railway
