// What the report reads, on each store of the table: every seat taken and the waiting lists in
// order, read as one state without changing anything, and damaged data refused with the lines
// the check gives.
#include <gtest/gtest.h>

#include "support/any_store.hpp"
#include "support/seeded_railway.hpp"

namespace railway::testing {
namespace {

// The parameter is the store kind, so each test here runs once on the text files and once on the
// database.
class report_on : public ::testing::TestWithParam<store_kind> {
  protected:
    void SetUp() override {
        // Asked only for the database kind, and ahead of the test body, where any_store would
        // already need the server.
        if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    }
};

TEST_P(report_on, every_seat_taken_and_the_waiting_list_in_order) {
    any_store s(GetParam());
    const seeded_railway seeded = seed_railway(s.get());
    const auto before = s.contents();

    const snapshot_result read = s.get().report_snapshot();
    // An ASSERT, because read.state is dereferenced below; a refusal prints its problems instead.
    ASSERT_TRUE(read.state) << ::testing::PrintToString(read.problems);
    EXPECT_EQ(read.problems, std::vector<std::string>{});
    const railway_snapshot& got = *read.state;
    for (int i = 0; i < train_count; ++i)
        for (const compartment c : all_compartments)
            for (int seat = 1; seat <= compartment_seats; ++seat) {
                // Taken are all seats of nonac1 and seats 1 and 2 of ac1, on the seeded train
                // alone. Every other seat must have 0 holders, so a stray or doubled booking shows
                // as well as a missing one.
                const bool taken =
                    i == index_of(seeded_train) &&
                    (c == compartment::nonac1 || (c == compartment::ac1 && seat <= 2));
                EXPECT_EQ(got.held.holders(train_id{i}, c, seat), taken ? 1 : 0)
                    << "train " << i << " class " << code_of(c) << " seat " << seat;
            }
    // One passenger waits, for the compartment that is full above; the lists of the other trains
    // must be empty.
    const std::vector<waitlist> carol_waits = {{"carol33", seeded.carol_pnr, compartment::nonac1}};
    for (int i = 0; i < train_count; ++i) {
        EXPECT_EQ(got.waiting[i],
                  i == index_of(seeded_train) ? carol_waits : std::vector<waitlist>{});
        for (const waitlist& w : got.waiting[i]) EXPECT_EQ(w.cmpt, compartment::nonac1);
    }
    const auto bobby = s.get().bookings_of("bobby22");
    ASSERT_TRUE(bobby);
    EXPECT_EQ(bobby->front().seatno, 7) << "the seat the report shows bobby22 on";

    EXPECT_EQ(s.contents(), before) << "the report changes nothing";
    EXPECT_EQ(s.get().check_invariants(), std::vector<std::string>{});
}

TEST_P(report_on, damaged_data_is_refused_with_the_lines_of_the_check) {
    any_store s(GetParam());
    free_a_seat_while_carol_waits(s, seed_railway(s.get()));
    const auto before = s.contents();
    const std::vector<std::string> problems = s.get().check_invariants();
    // Guards the test itself: on undamaged data the comparison of problems below would only match
    // two empty lists.
    ASSERT_FALSE(problems.empty());
    const snapshot_result read = s.get().report_snapshot();
    EXPECT_FALSE(read.state);
    EXPECT_EQ(read.problems, problems);
    EXPECT_EQ(s.contents(), before) << "nothing repaired";
}

// The lambda names the runs by store, text or database, in place of an index; googletest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(stores, report_on, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
