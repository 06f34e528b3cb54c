// Every operation that writes is stopped at each of its mutating file-system calls in turn,
// once as a killed process (what was written stays) and once followed by a power loss (only
// what was made durable stays). A new start must then find the data directory whole: every
// account readable, no PNR or seat given twice, the train files and the PNR counter agreeing
// with the account files, each account as it was or as the operation leaves it, and nothing
// left to repair at the start after. An operation that reported done must outlast a power
// loss without any repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "store/text_store.hpp"
#include "store/user_name.hpp"
#include "support/mem_file_system.hpp"

namespace railway::testing {
namespace {

const std::string data_dir = "./railway dbs";
// Signs up and books after every restart, to show that the desk goes on from there.
constexpr std::string_view probe_user = "probe777";

using file_texts = std::map<std::string, std::string>;
// User name -> the text of the account file.
using account_files = std::map<std::string, std::string>;

// RAILWAY_FAULT_SCALE=k puts 2k guest accounts of k bookings each around the operations.
int fault_scale() {
    const char* text = std::getenv("RAILWAY_FAULT_SCALE");
    return text ? std::max(std::atoi(text), 1) : 1;
}

std::string token_of(std::string_view user) {
    return "$argon2id$" + std::string(user);
}

booking_request on(std::string_view user, int train, int cmpt) {
    const railway::train& t = trains[static_cast<std::size_t>(train)];
    return {user, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train},
            *compartment_from_code(cmpt)};
}

void require(bool ok, std::string_view what) {
    if (!ok) throw std::runtime_error("could not prepare: " + std::string(what));
}

bool booked(reservation_store& store, std::string_view user, int train, int cmpt, char status) {
    const booking_result b = store.book(on(user, train, cmpt));
    return b.status == op_status::done && b.p.status == status;
}

// The n-th booking (from 1) of the user's list.
bool cancelled(reservation_store& store, std::string_view user, int n) {
    const auto bookings = store.bookings_of(user);
    if (!bookings || n < 1 || n > static_cast<int>(bookings->size())) return false;
    const long long pnr = (*bookings)[static_cast<std::size_t>(n - 1)].PNR;
    return store.cancel(user, pnr).status == op_status::done;
}

// alice1 holds seat 1 of 1st AC on train 0 and a 1st NON AC seat on train 5. carol333 holds
// the other 1st AC and all 2nd AC seats of train 0, whose waiting list is erin555 for 2nd AC,
// then bobby22 and carol333 for 1st AC.
void prepare_desk(mem_file_system& disk) {
    text_store store(disk, data_dir);
    require(store.open().notes.empty(), "first start");
    for (const std::string_view user : {"alice1", "bobby22", "carol333", "erin555"})
        require(store.create_account(user, token_of(user)) == create_result::created, user);
    require(booked(store, "alice1", 0, 1, 'c') && booked(store, "alice1", 5, 3, 'c'), "alice1");
    for (int seat = 2; seat <= compartment_seats; ++seat)
        require(booked(store, "carol333", 0, 1, 'c'), "carol333");
    for (int seat = 1; seat <= compartment_seats; ++seat)
        require(booked(store, "carol333", 0, 2, 'c'), "carol333");
    require(booked(store, "erin555", 0, 2, 'w') && booked(store, "bobby22", 0, 1, 'w') &&
                booked(store, "carol333", 0, 1, 'w'),
            "waiting list");
    const int scale = fault_scale();
    for (int g = 0; g < 2 * scale; ++g) {
        const std::string guest = "guest" + std::to_string(100 + g);
        require(store.create_account(guest, token_of(guest)) == create_result::created, guest);
        for (int k = 0; k < scale; ++k)
            require(booked(store, guest, 1 + (g + k) % (train_count - 1), 1 + k % 4, 'c'), guest);
    }
}

// One run of an operation: its own copy of the prepared disk, and the desk that runs on it.
struct world {
    std::unique_ptr<mem_file_system> fs;
    std::unique_ptr<text_store> store;
};

struct operation {
    std::string_view name;
    // Builds the data directory to start from, once; none for an empty disk and no desk.
    void (*prepare)(mem_file_system&);
    // True when the operation reports itself done.
    bool (*run)(world&);
};

const operation operations[] = {
    {"a confirmed booking", prepare_desk,
     [](world& w) { return booked(*w.store, "alice1", 5, 3, 'c'); }},
    {"a booking onto the waiting list", prepare_desk,
     [](world& w) { return booked(*w.store, "alice1", 0, 1, 'w'); }},
    {"a cancellation with nobody waiting", prepare_desk,
     [](world& w) { return cancelled(*w.store, "alice1", 2); }},
    {"a cancellation that promotes bobby22 past erin555", prepare_desk,
     [](world& w) { return cancelled(*w.store, "alice1", 1); }},
    {"a cancellation of a waiting booking", prepare_desk,
     [](world& w) { return cancelled(*w.store, "bobby22", 1); }},
    {"a sign-up", prepare_desk,
     [](world& w) {
         return w.store->create_account("dave4444", token_of("dave4444")) == create_result::created;
     }},
    {"the first start", nullptr,
     [](world& w) {
         w.store = std::make_unique<text_store>(*w.fs, data_dir);
         const open_report r = w.store->open();
         return r.outcome == open_outcome::first_run && r.notes.empty();
     }},
};

world start(const operation& op, const mem_file_system& disk) {
    world w{disk.clone(), nullptr};
    if (op.prepare) {
        w.store = std::make_unique<text_store>(*w.fs, data_dir);
        require(w.store->open().notes.empty(), "a start on the prepared desk");
    }
    return w;
}

bool is_data_file(std::string_view path) {
    if (path == "trains/PNRdata.txt") return true;
    for (int i = 0; i < train_count; ++i)
        if (path == "trains/" + train_file_name(i)) return true;
    return false;
}

// The account files and the thirteen data files; temporary and other names are left out.
file_texts store_files(const mem_file_system& fs) {
    file_texts files = fs.dump(data_dir);
    std::erase_if(files, [](const auto& file) {
        const std::string_view path = file.first;
        const bool account =
            path.ends_with(".txt") && valid_user_name(path.substr(0, path.size() - 4));
        return !account && !is_data_file(path);
    });
    return files;
}

account_files accounts_of(const mem_file_system& fs) {
    account_files accounts;
    for (const auto& [path, text] : store_files(fs))
        if (!is_data_file(path)) accounts.emplace(path.substr(0, path.size() - 4), text);
    return accounts;
}

// The operation run without a stop: the files before and after it.
struct reference {
    account_files before;
    account_files after;
    file_texts files_before;
    file_texts files_after;
};

reference reference_run(const operation& op, const mem_file_system& disk) {
    world w = start(op, disk);
    reference r;
    r.before = accounts_of(*w.fs);
    r.files_before = store_files(*w.fs);
    require(op.run(w), op.name);
    r.after = accounts_of(*w.fs);
    r.files_after = store_files(*w.fs);
    return r;
}

std::optional<std::string> text_of(const account_files& accounts, const std::string& user) {
    const auto it = accounts.find(user);
    return it == accounts.end() ? std::nullopt : std::optional(it->second);
}

std::set<std::string> users_of(std::initializer_list<const account_files*> sets) {
    std::set<std::string> users;
    for (const account_files* accounts : sets)
        for (const auto& entry : *accounts) users.insert(entry.first);
    return users;
}

// Account by account, so that a failure names the one that differs.
void expect_same_accounts(const account_files& actual, const account_files& expected) {
    for (const std::string& user : users_of({&actual, &expected}))
        EXPECT_EQ(text_of(actual, user), text_of(expected, user)) << user;
}

// Nothing impossible in the account files, and the files a start leaves say what they say.
void expect_whole(const account_files& accounts, const mem_file_system& fs) {
    const file_texts files = store_files(fs);
    const auto file = [&](const std::string& name) {
        const auto it = files.find(name);
        return it == files.end() ? std::string() : it->second;
    };
    const long long counter = parse_pnr(file("trains/PNRdata.txt")).value_or(0);
    std::set<long long> pnrs;
    std::set<std::tuple<int, int, int>> seats;
    std::array<train_state, train_count> derived{};
    for (const auto& [user, text] : accounts) {
        const account a = parse_account(text);
        EXPECT_EQ(a.unreadable, "") << user;
        for (const passenger& p : a.bookings) {
            EXPECT_TRUE(pnrs.insert(p.PNR).second) << "PNR " << p.PNR << " given twice";
            EXPECT_LT(p.PNR, counter) << user;
            const auto train = train_index(p.train_no);
            const auto cmpt = compartment_from_code(p.cmpt);
            ASSERT_TRUE(train && cmpt) << user;
            train_state& t = derived[static_cast<std::size_t>(index_of(*train))];
            if (p.status == status_confirmed) {
                EXPECT_TRUE(p.seatno >= 1 && p.seatno <= compartment_seats) << user;
                EXPECT_TRUE(seats.emplace(index_of(*train), p.cmpt, p.seatno).second)
                    << "seat held twice: " << p.train_no << ' ' << p.cmpt << ' ' << p.seatno;
                ++t.seats(*cmpt);
            } else {
                EXPECT_EQ(p.status, status_waiting) << user;
                EXPECT_EQ(p.seatno, 0) << user;
                t.wt.push_back({user, p.PNR});
            }
        }
    }
    for (int i = 0; i < train_count; ++i) {
        std::ranges::sort(derived[i].wt, {}, &waitlist::PNR);
        EXPECT_EQ(file("trains/" + train_file_name(i)), format_train_state(derived[i]))
            << "train " << i;
    }
}

// Each account file is whole: as it was before, or as the operation leaves it. Passengers who
// had an account still have it, with their own token. A cancellation stopped between its two
// rewrites leaves the seat free and the waiting passenger waiting; the other mix, both holding
// the seat, is what expect_whole refuses.
// All or nothing: a stop leaves the accounts as they were or, once the next start has
// finished a promotion cut short, as the operation leaves them.
void expect_before_or_after(const account_files& now, const reference& ref) {
    const auto all_as = [&](const account_files& wanted) {
        for (const std::string& user : users_of({&now, &wanted}))
            if (text_of(now, user) != text_of(wanted, user)) return false;
        return true;
    };
    EXPECT_TRUE(all_as(ref.before) || all_as(ref.after));
    for (const auto& entry : ref.before) {
        const auto text = text_of(now, entry.first);
        EXPECT_TRUE(text && parse_account(*text).token == token_of(entry.first)) << entry.first;
    }
}

long long highest_pnr(const account_files& accounts) {
    long long highest = 0;
    for (const auto& entry : accounts)
        for (const passenger& p : parse_account(entry.second).bookings)
            highest = std::max(highest, p.PNR);
    return highest;
}

// The desk goes on: a sign-up and a booking touch no other account, and the booking gets a
// PNR above every one given before.
void expect_the_desk_goes_on(mem_file_system& fs, reservation_store& desk, account_files before) {
    const std::string probe(probe_user);
    EXPECT_NE(desk.create_account(probe, token_of(probe)), create_result::failed);
    const booking_result b = desk.book(on(probe, 7, 4));
    ASSERT_EQ(b.status, op_status::done);
    EXPECT_GT(b.p.PNR, highest_pnr(before));
    account_files after = accounts_of(fs);
    expect_whole(after, fs);
    EXPECT_EQ(desk.check_invariants(), std::vector<std::string>{});
    after.erase(probe);
    before.erase(probe);
    expect_same_accounts(after, before);
}

// A new start on what the stop left, and the start after it.
void expect_whole_after_restart(mem_file_system& fs, const reference& ref, bool completed) {
    account_files now;
    {
        text_store desk(fs, data_dir);
        const open_report first = desk.open();
        if (completed) {
            EXPECT_EQ(first.outcome, open_outcome::later_run);
            EXPECT_EQ(first.notes, std::vector<std::string>{}) << "after a finished operation";
        }
        now = accounts_of(fs);
        expect_whole(now, fs);
        EXPECT_EQ(desk.check_invariants(), std::vector<std::string>{});
    }
    if (completed)
        expect_same_accounts(now, ref.after);
    else
        expect_before_or_after(now, ref);

    text_store again(fs, data_dir);
    const open_report second = again.open();
    EXPECT_EQ(second.outcome, open_outcome::later_run);
    EXPECT_EQ(second.notes, std::vector<std::string>{}) << "the start after the repair";
    expect_the_desk_goes_on(fs, again, now);
}

// False when the stop struck first.
bool run_until_stopped(const operation& op, world& w) {
    try {
        EXPECT_TRUE(op.run(w)) << "not reported done";
        return true;
    } catch (const killed&) {
        return false;
    }
}

TEST(kill_points, a_stop_or_a_power_loss_at_any_call_loses_nothing) {
    // Each prepared disk is built once and copied for every run.
    std::map<void (*)(mem_file_system&), mem_file_system> disks;
    for (const operation& op : operations) {
        SCOPED_TRACE(op.name);
        const auto [at, made] = disks.try_emplace(op.prepare);
        mem_file_system& disk = at->second;
        if (made && op.prepare) op.prepare(disk);
        const reference ref = reference_run(op, disk);
        // A sweep that never left the old files, or never the new ones, missed the writes.
        bool stopped_before = false;
        bool stopped_after = false;
        for (long n = 1;; ++n) {
            bool completed = false;
            for (const bool power_loss : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "a stop after mutating call " << n
                                                  << (power_loss ? ", then the power failed" : ""));
                world w = start(op, disk);
                w.fs->stop_after(n);
                completed = run_until_stopped(op, w);
                w.store.reset();
                if (power_loss)
                    w.fs->power_loss();
                else
                    w.fs->end_process();
                const file_texts left = store_files(*w.fs);
                stopped_before |= !completed && left == ref.files_before;
                stopped_after |= !completed && left == ref.files_after;
                expect_whole_after_restart(*w.fs, ref, completed);
                if (::testing::Test::HasFailure()) return;
            }
            if (completed) break;
        }
        EXPECT_TRUE(stopped_before);
        EXPECT_TRUE(stopped_after);
    }
}

}  // namespace
}  // namespace railway::testing
