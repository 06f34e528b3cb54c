// Each rule of the rule book broken on each store, as a hand or another program might break it:
// both checkers give the same line for it, and the starts that put it right say the same.
// Where one store cannot hold the breakage, the table says why and breaks it on the other only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/any_store.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// A file of the data directory and what it is made to hold.
struct file_text {
    const char* file;
    const char* text;
};

struct rule_case {
    const char* rule;
    // The lines both checkers give: the rule's, and any that its breakage brings with it.
    std::vector<std::string> says;
    // The files as the breakage leaves them; empty where the text files cannot hold it.
    std::vector<file_text> text_files;
    // The statements that break it on the database, in order; empty where the database
    // cannot hold it.
    std::vector<std::string> sql;
    // What the database's check of its own schema says of what the statements took away.
    std::vector<std::string> schema_lines;
};

// alice1 on seat 1 and bobby22 on seat 2 of 12674's 1st AC; PNR 1000000002 was issued to
// bobby22 and cancelled, so the breakages may use it; carol333 has no booking.
const char* const alice = "$tok\n1000000000 12674 2 9 1 1 c";
const char* const bobby = "$tok\n1000000001 12674 2 9 1 2 c";

const std::vector<rule_case>& rule_table() {
    static const std::vector<rule_case> table = {
        {"an account name keeps the rules",
         {"The account name \"bad-name\" is outside the rules."},
         // The text files cannot: a file whose name breaks the rules is no account file, and
         // the text store never reads it as one.
         {},
         {"ALTER TABLE accounts DROP CONSTRAINT accounts_name_check",
          "INSERT INTO accounts VALUES ('bad-name', '$tok')"},
         {"constraint missing: accounts_name_check"}},
        {"a verifier is one token",
         {"The account \"carol333\" has a verifier that is not one token."},
         {{"carol333.txt", ""}},
         {"ALTER TABLE accounts DROP CONSTRAINT accounts_verifier_check",
          "UPDATE accounts SET verifier = '' WHERE name = 'carol333'"},
         {"constraint missing: accounts_verifier_check"}},
        {"a booking names a compartment the railway has",
         {"PNR 1000000002 of carol333 names compartment 7, which the railway does not have."},
         {{"carol333.txt", "$tok\n1000000002 12674 2 9 7 1 c"}},
         {"ALTER TABLE bookings DROP CONSTRAINT bookings_cmpt_check,"
          " DROP CONSTRAINT bookings_train_no_cmpt_fkey",
          "INSERT INTO bookings VALUES (1000000002, 'carol333', 12674, 2, 9, 7, 1, 'c')"},
         {"constraint missing: bookings_cmpt_check",
          "constraint missing: bookings_train_no_cmpt_fkey"}},
        {"a booking names a status the railway has",
         {"PNR 1000000002 of carol333 names status x, which the railway does not have."},
         {{"carol333.txt", "$tok\n1000000002 12674 2 9 1 3 x"}},
         {"ALTER TABLE bookings DROP CONSTRAINT bookings_status_check,"
          " DROP CONSTRAINT bookings_check",
          "INSERT INTO bookings VALUES (1000000002, 'carol333', 12674, 2, 9, 1, 3, 'x')"},
         {"constraint missing: bookings_status_check", "constraint missing: bookings_check"}},
        {"a confirmed seat is in its compartment",
         {"PNR 1000000001 of bobby22 is confirmed on seat 61."},
         {{"bobby22.txt", "$tok\n1000000001 12674 2 9 1 61 c"}},
         {"ALTER TABLE bookings DROP CONSTRAINT bookings_check",
          "UPDATE bookings SET seat = 61 WHERE pnr = 1000000001"},
         {"constraint missing: bookings_check"}},
        {"a waiting booking holds no seat",
         {"PNR 1000000002 of carol333 is waiting on seat 5.",
          "Train 12674: compartment 1 has a free seat while someone waits for it."},
         {{"carol333.txt", "$tok\n1000000002 12674 2 9 1 5 w"},
          {"trains/t0.txt", "2 0 0 0 1\ncarol333 1000000002\n"}},
         {"ALTER TABLE bookings DROP CONSTRAINT bookings_check",
          "INSERT INTO bookings VALUES (1000000002, 'carol333', 12674, 2, 9, 1, 5, 'w')"},
         {"constraint missing: bookings_check"}},
        {"a PNR is held once",
         {"PNR 1000000000 is held by alice1 and bobby22."},
         {{"bobby22.txt", "$tok\n1000000000 12674 2 9 1 2 c"}},
         {"ALTER TABLE bookings DROP CONSTRAINT bookings_pkey",
          "UPDATE bookings SET pnr = 1000000000 WHERE pnr = 1000000001"},
         {"constraint missing: bookings_pkey"}},
        {"a seat is held once",
         {"Two confirmed bookings hold train, compartment and seat 12674 1 1."},
         {{"bobby22.txt", "$tok\n1000000001 12674 2 9 1 1 c"}},
         {"DROP INDEX bookings_seat_held_once",
          "UPDATE bookings SET seat = 1 WHERE pnr = 1000000001"},
         {"index missing: bookings_seat_held_once"}},
        {"a counter is the confirmed bookings",
         {"Train 12674 (t0.txt): compartment 1 counts 1 seats, the bookings 2."},
         {{"trains/t0.txt", "1 0 0 0 0\n"}},
         // The database keeps no counter: it counts its bookings when asked.
         {},
         {}},
        {"a waiting list is the waiting bookings in PNR order",
         {"Train 12674 (t0.txt): the waiting list is not the waiting bookings in PNR order."},
         {{"trains/t0.txt", "2 0 0 0 1\nbobby22 1000000001\n"}},
         // The database keeps no list: its waiting bookings, read in PNR order, are the list.
         {},
         {}},
        {"no free seat while someone waits for it",
         {"Train 12674: compartment 1 has a free seat while someone waits for it."},
         {{"carol333.txt", "$tok\n1000000002 12674 2 9 1 0 w"},
          {"trains/t0.txt", "2 0 0 0 1\ncarol333 1000000002\n"}},
         {"INSERT INTO bookings VALUES (1000000002, 'carol333', 12674, 2, 9, 1, 0, 'w')"},
         {}},
        {"the next PNR is above every PNR in use",
         {"PNR 1000000001 is not below the counter 1000000001."},
         {{"trains/PNRdata.txt", "1000000001"}},
         {"SELECT setval('pnr_seq', 1000000001, false)"},
         {}},
        {"every line of an account file is a booking",
         {"The account file of alice1 holds a line that is no booking: \"GARBAGE\"."},
         {{"alice1.txt", "$tok\n1000000000 12674 2 9 1 1 c\nGARBAGE"}},
         // The database holds rows, not lines.
         {},
         {}},
        {"an account file ends in a whole booking",
         {"carol333.txt ends in an unfinished booking line."},
         {{"carol333.txt", "$tok\n1000000002 12674"}},
         // The database holds rows, not lines.
         {},
         {}},
    };
    return table;
}

const booking_request ac1{"", station_id{2}, station_id{9}, train_id{0}, compartment::ac1};

// The sound railway that every case starts from, made through the store as the desk makes it.
void make_sound(any_store& s) {
    reservation_store& store = s.get();
    for (const char* user : {"alice1", "bobby22", "carol333"})
        ASSERT_EQ(store.create_account(user, "$tok"), create_result::created);
    booking_request r = ac1;
    for (const char* user : {"alice1", "bobby22", "bobby22"}) {
        r.user = user;
        ASSERT_EQ(store.book(r).status, op_status::done);
    }
    const auto third = store.bookings_of("bobby22");
    ASSERT_TRUE(third.ok());
    ASSERT_EQ(third->size(), 2u);
    ASSERT_EQ(store.cancel("bobby22", third->back()).status, op_status::done);
    ASSERT_TRUE(store.save_at_exit());
    if (s.kind() == store_kind::text) {
        ASSERT_EQ(read_text(s.data_dir() / "alice1.txt"), alice);
        ASSERT_EQ(read_text(s.data_dir() / "bobby22.txt"), bobby);
    }
}

void break_rule(any_store& s, const rule_case& c) {
    if (s.kind() == store_kind::text) {
        for (const file_text& f : c.text_files) write_text(s.data_dir() / f.file, f.text);
        return;
    }
    for (const std::string& statement : c.sql) s.database()->sql(statement);
}

bool can_break(store_kind k, const rule_case& c) {
    return k == store_kind::text ? !c.text_files.empty() : !c.sql.empty();
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::ranges::sort(lines);
    return lines;
}

struct conformance_case {
    store_kind kind;
    std::size_t rule;
};

void PrintTo(const conformance_case& c, std::ostream* os) {
    *os << rule_table()[c.rule].rule << " on " << name_of(c.kind);
}

class rule_book_conformance : public ::testing::TestWithParam<conformance_case> {};

TEST_P(rule_book_conformance, each_store_gives_the_rule_books_line) {
    const rule_case& c = rule_table()[GetParam().rule];
    if (GetParam().kind == store_kind::database) RAILWAY_NEED_PG_SERVER();
    any_store s(GetParam().kind);
    make_sound(s);
    ASSERT_EQ(s.check_as_operator(), std::vector<std::string>{}) << "sound before it is broken";
    (void)s.restart();
    break_rule(s, c);
    std::vector<std::string> expected = c.says;
    if (GetParam().kind == store_kind::database)
        expected.insert(expected.end(), c.schema_lines.begin(), c.schema_lines.end());
    EXPECT_EQ(sorted(s.check_as_operator()), sorted(expected));
}

// Every rule on every store that can hold its breakage; the table says why a store cannot.
std::vector<conformance_case> every_case() {
    std::vector<conformance_case> all;
    for (std::size_t rule = 0; rule < rule_table().size(); ++rule)
        for (const store_kind k : all_store_kinds)
            if (can_break(k, rule_table()[rule])) all.push_back({k, rule});
    return all;
}

std::string case_name(const ::testing::TestParamInfo<conformance_case>& info) {
    std::string name = rule_table()[info.param.rule].rule;
    std::ranges::replace(name, ' ', '_');
    return name + "_on_" + std::string(name_of(info.param.kind));
}

INSTANTIATE_TEST_SUITE_P(rules_by_stores, rule_book_conformance, ::testing::ValuesIn(every_case()),
                         case_name);

// The starts put right what the record says, and say it in the same words on both stores.
struct repair_case {
    const char* what;
    std::vector<file_text> text_files;
    std::vector<std::string> sql;
    std::string note;
};

class start_notes : public ::testing::TestWithParam<store_kind> {};

TEST_P(start_notes, read_the_same_on_both_stores) {
    if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    const repair_case table[] = {
        {"a seat left free while someone waits",
         {{"carol333.txt", "$tok\n1000000002 12674 2 9 1 0 w"},
          {"trains/t0.txt", "2 0 0 0 1\ncarol333 1000000002\n"}},
         {"INSERT INTO bookings VALUES (1000000002, 'carol333', 12674, 2, 9, 1, 0, 'w')"},
         "Gave a seat freed on train 12674 to the passenger waiting for it."},
        {"a PNR counter below a PNR in use",
         {{"trains/PNRdata.txt", "1000000001"}},
         {"SELECT setval('pnr_seq', 1000000001, false)"},
         "Repaired the PNR counter from the bookings."},
    };
    for (const repair_case& c : table) {
        SCOPED_TRACE(c.what);
        any_store s(GetParam());
        make_sound(s);
        break_rule(s, {c.what, {}, c.text_files, c.sql, {}});
        EXPECT_EQ(s.restart().notes, std::vector<std::string>{c.note});
        EXPECT_EQ(s.restart().notes, std::vector<std::string>{}) << "put right once";
        EXPECT_EQ(s.get().check_invariants(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(both_stores, start_notes, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
