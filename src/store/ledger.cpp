#include "store/ledger.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "store/account_format.hpp"
#include "store/data_dir_layout.hpp"
#include "store/file_ops.hpp"
#include "store/rule_book.hpp"

namespace railway {

namespace {

// An account file of the listing and the user it belongs to.
struct account_file {
    std::string_view name;
    std::string_view user;
};

// Reads the account files in turn; the first that is there but cannot be read stops the run.
scan_outcome scan_run(file_system& fs, const held_dir& root, std::span<const account_file> files,
                      record_visitor& visit) {
    // One buffer for every file: a directory may hold a hundred thousand.
    read_buffer text;
    for (const auto& [file, user] : files) {
        const auto read = read_file_into(fs, root, file, text);
        // Gone since the listing: no account, nothing held.
        if (!read && read.failure().kind == io_error_kind::not_found) continue;
        if (!read) return {false, root.path + '/' + std::string(file), read.failure()};
        if (!has_one_name(fs, root, {}, text.file()))
            return {false, root.path + '/' + std::string(file), io_error(EMLINK)};
        account_reader in(*read);
        visit.account(user, in.token());
        while (const auto line = in.next_line()) {
            if (line->kept.empty())
                visit.booking(user, line->booking);
            else if (line->torn)
                visit.torn(user, in.before_line());
            else
                visit.unreadable(user, line->kept);
        }
    }
    return {};
}

// How many runs the listing is read in, and on how many threads.
struct runs_of_files {
    std::size_t runs = 1;
    unsigned threads = 1;
};

// Threads pay for themselves from a few hundred files on, the first eight of them; each past
// those only once it has about a hundred and twenty-five files of its own. Four runs a thread
// even out files of different lengths.
runs_of_files runs_for(std::size_t files, const file_system& fs, const worker_pool& pool) {
    constexpr std::size_t fewest_files = 256;
    constexpr std::size_t files_per_run = 32;
    constexpr std::size_t runs_per_thread = 4;
    constexpr std::size_t first_threads = 8;
    constexpr std::size_t files_per_further_thread = 125;
    if (pool.size() == 1 || fs.concurrent_readers() < pool.size() || files < fewest_files)
        return {};
    const std::size_t threads = std::min<std::size_t>(
        pool.size(), std::max(first_threads, files / files_per_further_thread));
    return {std::min(files / files_per_run, threads * runs_per_thread),
            static_cast<unsigned>(threads)};
}

}  // namespace

scan_outcome scan_accounts(file_system& fs, const held_dir& root, record_visitor& visit,
                           worker_pool& pool) {
    const auto names = fs.list(root);
    if (!names) return {false, root.path, names.failure()};
    std::vector<account_file> files;
    files.reserve(names->size());
    for (const std::string& name : *names)
        if (const auto user = account_of_file(name)) files.push_back({name, *user});
    const auto [runs, threads] = runs_for(files.size(), fs, pool);
    if (runs == 1) return scan_run(fs, root, files, visit);
    std::vector<std::unique_ptr<record_visitor>> seen(runs);
    std::vector<scan_outcome> outcomes(runs);
    const std::span<const account_file> all(files);
    pool.run(
        runs,
        [&](std::size_t k) {
            const std::size_t first = all.size() * k / runs;
            const std::size_t last = all.size() * (k + 1) / runs;
            seen[k] = visit.another();
            outcomes[k] = scan_run(fs, root, all.subspan(first, last - first), *seen[k]);
        },
        threads);
    // In the order of the listing, as one thread would have met them.
    for (std::size_t k = 0; k < runs; ++k) {
        if (!outcomes[k].ok) return outcomes[k];
        visit.join(*seen[k]);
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
        seats_.push_back(
            {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(slot_of(cmpt)), p.seatno});
    } else if (p.status == status_waiting) {
        // The bookings of an account come together.
        if (names_.empty() || user != last_user_) {
            names_.emplace_back(user);
            last_user_ = user;
        }
        runs_.front().add(t, {p.PNR, static_cast<std::uint32_t>(names_.size() - 1), cmpt});
    }
}

void ledger_builder::waiting_run::add(int train, const waiting_entry& w) {
    std::vector<waiting_entry>& list = lists[train];
    if (list.empty()) {
        lowest[train] = highest[train] = w.PNR;
    } else {
        lowest[train] = std::min(lowest[train], w.PNR);
        highest[train] = std::max(highest[train], w.PNR);
    }
    ++waiting_for[train][slot_of(w.cmpt)];
    list.push_back(w);
}

std::unique_ptr<record_visitor> ledger_builder::another() const {
    return std::make_unique<ledger_builder>();
}

namespace {

template <typename item>
void append(std::vector<item>& to, std::vector<item>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

}  // namespace

void ledger_builder::join(record_visitor& later) {
    auto& other = static_cast<ledger_builder&>(later);
    l_.highest_pnr = std::max(l_.highest_pnr, other.l_.highest_pnr);
    append(l_.unknown, other.l_.unknown);
    append(l_.torn, other.l_.torn);
    append(damaged_, other.damaged_);
    append(seats_, other.seats_);
    const auto first_name = static_cast<std::uint32_t>(names_.size());
    for (waiting_run& run : other.runs_) {
        run.first_name += first_name;
        runs_.push_back(std::move(run));
    }
    other.runs_.clear();
    append(names_, other.names_);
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

namespace {

// The bits set, counted in halves, quarters and bytes: the instruction that counts them is not
// one every x86-64 has, and the call the compiler makes in its place cost more than the rest.
std::uint64_t bits_set(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (x * 0x0101010101010101u) >> 56;
}

}  // namespace

// A list in PNR order without sorting it, when no two of its PNRs are the same and they lie
// close together, as the desk issues them: a bit for each PNR from the lowest to the highest,
// and each entry's place the count of bits below its own. False, with the list left empty,
// when they are not so.
bool ledger_builder::place_by_pnr(int train, std::size_t size, long long lowest, long long highest,
                                  std::vector<waitlist>& list) const {
    constexpr unsigned long long widest_spread = 64;
    const unsigned long long range =
        static_cast<unsigned long long>(highest) - static_cast<unsigned long long>(lowest);
    if (range / widest_spread >= size) return false;
    const auto offset = [&](const waiting_entry& w) {
        return static_cast<unsigned long long>(w.PNR) - static_cast<unsigned long long>(lowest);
    };
    std::vector<std::uint64_t> bits(range / 64 + 1);
    for (const waiting_run& run : runs_)
        for (const waiting_entry& w : run.lists[train]) {
            std::uint64_t& word = bits[offset(w) / 64];
            const std::uint64_t bit = std::uint64_t{1} << (offset(w) % 64);
            if ((word & bit) != 0) return false;
            word |= bit;
        }
    std::vector<std::uint32_t> before(bits.size());
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        before[k] = count;
        count += static_cast<std::uint32_t>(bits_set(bits[k]));
    }
    list.resize(size);
    for (const waiting_run& run : runs_)
        for (const waiting_entry& w : run.lists[train]) {
            const std::size_t k = offset(w) / 64;
            const std::uint64_t below = (std::uint64_t{1} << (offset(w) % 64)) - 1;
            const std::size_t place =
                before[k] + static_cast<std::size_t>(bits_set(bits[k] & below));
            list[place] = {names_[w.name + run.first_name], w.PNR, w.cmpt};
        }
    return true;
}

std::vector<waitlist> ledger_builder::waiting_list(int train, std::vector<waiting_entry>& scratch) {
    std::size_t size = 0;
    long long lowest = std::numeric_limits<long long>::max();
    long long highest = std::numeric_limits<long long>::min();
    for (const waiting_run& run : runs_) {
        if (run.lists[train].empty()) continue;
        size += run.lists[train].size();
        lowest = std::min(lowest, run.lowest[train]);
        highest = std::max(highest, run.highest[train]);
    }
    std::vector<waitlist> list;
    if (size == 0 || place_by_pnr(train, size, lowest, highest, list)) {
        for (waiting_run& run : runs_) std::vector<waiting_entry>().swap(run.lists[train]);
        return list;
    }
    std::vector<waiting_entry> found;
    found.reserve(size);
    for (waiting_run& run : runs_) {
        for (const waiting_entry& w : run.lists[train])
            found.push_back({w.PNR, w.name + run.first_name, w.cmpt});
        std::vector<waiting_entry>().swap(run.lists[train]);
    }
    sort_waiting(found, scratch);
    list.reserve(found.size());
    for (const waiting_entry& w : found) list.push_back({names_[w.name], w.PNR, w.cmpt});
    return list;
}

void ledger_builder::hold_seats() {
    for (const seat_taken& s : seats_) {
        const train_id train = all_trains[s.train];
        const compartment cmpt = all_compartments[s.slot];
        ++l_.confirmed[s.train][s.slot];
        if (l_.held.holders(train, cmpt, s.seat) > 0)
            l_.double_seats.push_back(
                rules::seat_held_twice(train_of(train).train_no, code_of(cmpt), s.seat));
        l_.held.hold(train, cmpt, s.seat);
    }
}

void ledger_builder::count_waiting(int train) {
    for (const waiting_run& run : runs_)
        for (std::size_t slot = 0; slot < run.waiting_for[train].size(); ++slot)
            l_.waiting_for[train][slot] += run.waiting_for[train][slot];
}

bool ledger_builder::shares_lists() const {
    std::size_t waiting = 0;
    for (const waiting_run& run : runs_)
        for (const auto& list : run.lists) waiting += list.size();
    return waiting >= lists_shared_from;
}

ledger ledger_builder::finish(worker_pool& pool) {
    hold_seats();
    // Each list is its train's alone, written by one piece of work.
    if (shares_lists()) {
        pool.run(train_count, [&](std::size_t t) {
            std::vector<waiting_entry> scratch;
            count_waiting(static_cast<int>(t));
            l_.waiting[t] = waiting_list(static_cast<int>(t), scratch);
        });
    } else {
        std::vector<waiting_entry> scratch;
        for (int t = 0; t < train_count; ++t) {
            count_waiting(t);
            l_.waiting[t] = waiting_list(t, scratch);
        }
    }
    for (const damaged_file& f : damaged_)
        l_.unknown.push_back(rules::unreadable_lines(f.user, f.lines, f.first));
    return std::move(l_);
}

}  // namespace railway
