#pragma once
// The rules the stored state keeps whatever happened to the desk, checked against the record
// (the account files) without changing anything:
//   every PNR is held by one booking and is below the counter;
//   no confirmed seat is held twice, and every confirmed seat is one of 1..60;
//   each train's counters are its confirmed bookings, its waiting list its waiting bookings
//   in PNR order;
//   no compartment has a free seat while someone waits for it;
//   every booking names what the railway has, every line of a file is a booking.
// Each line says a rule of the rule book in its words (store/rule_book.hpp), as the database's
// check says it.
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/file_system.hpp"
#include "store/ledger.hpp"
#include "store/train_state.hpp"

namespace railway {

// What the files are held to.
enum class check_scope {
    // No desk runs on the directory: every rule above.
    everything,
    // A desk runs, and the files are read between two of its operations. What holds then is
    // what the record itself keeps: each PNR held once and below the counter (the counter is
    // written before a PNR past it is given out), no seat held twice, every seat one of 1..60,
    // no free seat while someone waits for it (but for a promotion the desk could not write,
    // which it has said and which the next start makes). The train files are derived and may
    // lag the record until the desk's Exit (a train file whose write failed waits for it):
    // they are not compared.
    between_operations,
};

struct checked_record {
    // One line per problem; empty when every rule in the scope holds.
    std::vector<std::string> problems;
    // What the account files say, as far as they could be read.
    ledger record;
};

// A running desk's own train states and next PNR, which it checks in place of its train files:
// those lag behind the record until its Exit.
struct desk_state {
    std::span<const train_state, train_count> trains;
    long long next_pnr;
};

// The account files read once and, as far as the scope holds them, the train files and the
// counter checked against them; with a desk's own state, that state in place of its files
// (and its next PNR beside the counter file, which holds a block past it). Also, when given,
// sees the record as the check reads it, run by run on the check's threads and joined as the
// check's visitor is, so that a copy of it needs no second reading.
[[nodiscard]] checked_record check_record(file_system& fs, const held_dir& root, check_scope scope,
                                          const desk_state* own = nullptr,
                                          record_visitor* also = nullptr);

}  // namespace railway
