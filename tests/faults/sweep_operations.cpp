#include "sweep_operations.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "catalogue/catalogue.hpp"
#include "store/account_format.hpp"
#include "store/user_name.hpp"
#include "support/listed_booking.hpp"

namespace railway::testing {

namespace {

void require(bool ok, std::string_view what) {
    if (!ok) throw std::runtime_error("could not prepare: " + std::string(what));
}

// RAILWAY_FAULT_SCALE=k puts 2k guest accounts of k bookings each around the operations.
int fault_scale() {
    const char* text = std::getenv("RAILWAY_FAULT_SCALE");
    // atoi gives 0 for text that is no number, so such a value, like zero or a negative one,
    // counts as scale 1.
    return text ? std::max(std::atoi(text), 1) : 1;
}

// True only when the booking also got the wanted status: a booking that succeeds as 'w' where 'c'
// was asked for counts as false.
bool booked(reservation_store& store, std::string_view user, int train, compartment cmpt,
            char status) {
    const booking_result b = store.book(on(user, train, cmpt));
    return succeeded(b.status) && b.p.status == status;
}

// The PNR of the user's first booking on the train in the compartment, as the cancellation
// screen finds it; 0 when the bookings cannot be read.
long long pnr_of(reservation_store& store, std::string_view user, int train, compartment cmpt) {
    const auto bookings = store.bookings_of(user);
    if (!bookings) return 0;
    for (const passenger& p : *bookings)
        if (p.train.id() == train_of_index(train) && p.cmpt.id() == cmpt) return p.PNR;
    throw std::runtime_error("no such booking of " + std::string(user));
}

bool cancelled(world& w, std::string_view user, int train, compartment cmpt) {
    const long long pnr = pnr_of(*w.desk, user, train, cmpt);
    return pnr != 0 && succeeded(w.desk->cancel(user, listed(*w.desk, user, pnr)).status);
}

// alice1 holds seat 1 of 1st AC on train 0 and a 1st NON AC seat on train 5. carol333 holds
// the other 1st AC and all 2nd AC seats of train 0, whose waiting list is erin555 for 2nd AC,
// then bobby22 and carol333 for 1st AC.
void prepare_desk(prepared& p) {
    text_store plain(p.disk, sweep_dir);
    recording_store store(plain, p.told);
    require(store.open().notes.empty(), "first start");
    for (const std::string_view user : {"alice1", "bobby22", "carol333", "erin555"})
        require(store.create_account(user, token_of(user)) == create_result::created, user);
    require(booked(store, "alice1", 0, compartment::ac1, 'c') &&
                booked(store, "alice1", 5, compartment::nonac1, 'c'),
            "alice1");
    for (const compartment cmpt : {compartment::ac1, compartment::ac2})
        for (int seat = cmpt == compartment::ac1 ? 2 : 1; seat <= compartment_seats; ++seat)
            require(booked(store, "carol333", 0, cmpt, 'c'), "carol333");
    require(booked(store, "erin555", 0, compartment::ac2, 'w') &&
                booked(store, "bobby22", 0, compartment::ac1, 'w') &&
                booked(store, "carol333", 0, compartment::ac1, 'w'),
            "waiting list");
    const int scale = fault_scale();
    for (int g = 0; g < 2 * scale; ++g) {
        const std::string guest = "guest" + std::to_string(100 + g);
        require(store.create_account(guest, token_of(guest)) == create_result::created, guest);
        for (int k = 0; k < scale; ++k)
            require(booked(store, guest, 1 + (g + k) % (train_count - 1),
                           all_compartments[static_cast<std::size_t>(k % 4)], 'c'),
                    guest);
    }
    require(store.save_at_exit().ok(), "Exit");
}

// The desk, then train 0's file lost its state, as after a damaged disk: the start rebuilds it.
void prepare_stale_train(prepared& p) {
    prepare_desk(p);
    // Only this file is replaced, after the desk's store is gone; the accounts still hold their
    // bookings.
    p.disk.put_file(sweep_dir + "/trains/t0.txt", "0 0 0 0 0\n");
}

// The desk, then alice1's seat on train 0 freed as a cancellation stopped before its
// promotion leaves it: bobby22 still waits, and the start owes him the seat.
void prepare_owed_seat(prepared& p) {
    prepare_desk(p);
    const std::string path = sweep_dir + "/alice1.txt";
    account a = parse_account(p.disk.dump(sweep_dir).at("alice1.txt"));
    const auto freed =
        std::ranges::find(a.bookings, railway::booked<train_id>(all_trains[0]), &passenger::train);
    require(freed != a.bookings.end(), "alice1's seat");
    p.told.in_doubt(freed->PNR);
    a.bookings.erase(freed);
    p.disk.put_file(path, format_account(a));
}

// Any other outcome than the wanted one counts as not done. The store is made here because these
// worlds begin without one.
bool start_store(world& w, open_outcome wanted) {
    w.new_store();
    return w.desk->open().outcome == wanted;
}

const std::vector<operation> all_operations = {
    {"a confirmed booking", prepare_desk, true,
     [](world& w) { return booked(*w.desk, "alice1", 5, compartment::nonac1, 'c'); }},
    {"a booking onto the waiting list", prepare_desk, true,
     [](world& w) { return booked(*w.desk, "alice1", 0, compartment::ac1, 'w'); }},
    {"a cancellation with nobody waiting", prepare_desk, true,
     [](world& w) { return cancelled(w, "alice1", 5, compartment::nonac1); }},
    {"a cancellation that promotes bobby22 past erin555", prepare_desk, true,
     [](world& w) { return cancelled(w, "alice1", 0, compartment::ac1); }},
    {"a cancellation of a waiting booking", prepare_desk, true,
     [](world& w) { return cancelled(w, "bobby22", 0, compartment::ac1); }},
    {"a sign-up", prepare_desk, true,
     [](world& w) {
         return w.desk->create_account("dave4444", token_of("dave4444")) == create_result::created;
     }},
    // Exit writes what the run changed: here the counter and the train file of a booking. What
    // the user was told done is the booking; an Exit that fails says so and changes no account.
    {"the save at Exit", prepare_desk, true,
     [](world& w) {
         const bool done = booked(*w.desk, "alice1", 5, compartment::nonac1, 'c');
         (void)w.desk->save_at_exit();
         return done;
     }},
    {"the first start", nullptr, false,
     [](world& w) { return start_store(w, open_outcome::first_run); }},
    {"a start that repairs a train", prepare_stale_train, false,
     [](world& w) { return start_store(w, open_outcome::later_run); }},
    {"a start that gives an owed seat", prepare_owed_seat, false,
     [](world& w) { return start_store(w, open_outcome::later_run); }},
};

bool is_data_file(std::string_view path) {
    if (path == "trains/PNRdata.txt") return true;
    for (int i = 0; i < train_count; ++i)
        if (path == "trains/t" + std::to_string(i) + ".txt") return true;
    return false;
}

}  // namespace

// The desk refers to the store, so it goes first. told outlives both, and each new desk in this
// world carries on with the same record.
void world::new_store() {
    desk.reset();
    store = std::make_unique<text_store>(process, sweep_dir);
    desk = std::make_unique<recording_store>(*store, told);
}

void world::end_process() {
    desk.reset();
    store.reset();
    disk->end_process();
}

const std::vector<operation>& sweep_operations() {
    return all_operations;
}

std::string test_name_of(const operation& op) {
    std::string name;
    // "the save at Exit" becomes "the_save_at_Exit". Names that differ only in spaces or
    // punctuation would collide. The cast matters because isalnum is undefined for negative
    // values.
    for (const char c : op.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::unique_ptr<prepared> prepare_for(const operation& op) {
    auto p = std::make_unique<prepared>();
    if (op.prepare) op.prepare(*p);
    return p;
}

// The layers are built on *disk by their member initialisers, so disk must stay declared before
// them.
world::world(const operation& op, const prepared& base) : disk(base.disk.clone()), told(base.told) {
    if (op.starts_open) {
        new_store();
        // This start runs inside the constructor, before a caller can set a fault, and it must
        // find nothing to remark on.
        require(desk->open().notes.empty(), "a start on the prepared desk");
    }
}

std::string token_of(std::string_view user) {
    return "$argon2id$" + std::string(user);
}

// train is an index into trains, not the train_no that stored bookings carry.
booking_request on(std::string_view user, int train, compartment cmpt) {
    const auto& t = trains[static_cast<std::size_t>(train)];
    return {user, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train}, cmpt};
}

file_texts store_files(const mem_file_system& fs) {
    file_texts files = fs.dump(sweep_dir);
    std::erase_if(files, [](const auto& file) {
        const std::string_view path = file.first;
        // The suffix test comes first, since size() - 4 would wrap on a shorter name. "alice1.txt"
        // is checked as "alice1".
        const bool account =
            path.ends_with(".txt") && valid_user_name(path.substr(0, path.size() - 4));
        return !account && !is_data_file(path);
    });
    return files;
}

// What store_files keeps besides data files ends in ".txt", so cutting four characters leaves the
// user name.
account_files accounts_of(const mem_file_system& fs) {
    account_files accounts;
    for (const auto& [path, text] : store_files(fs))
        if (!is_data_file(path)) accounts.emplace(path.substr(0, path.size() - 4), text);
    return accounts;
}

}  // namespace railway::testing
