// An account file never grows past what a start reads: a booking that would take it there is
// refused with nothing changed, counting the digit a waiting booking gains when it is promoted.
#include <gtest/gtest.h>

#include "store/account_format.hpp"
#include "store/file_ops.hpp"
#include "support/desk_fixture.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

class account_bound : public desk_fixture {
  protected:
    // 1st AC of 12674 (t0) is full, so a booking there waits; 1st NON AC of 12684 (t5) is free.
    account_bound() {
        add_account("alice1");
        fill("filler0", 0, 1, compartment_seats);
    }
    // alice1's file made exactly size bytes with a line that no booking can be read from,
    // which is kept as it stands and said at every start and check.
    void grow_alice_to(std::size_t size) {
        std::string text = account_text("alice1") + "\n";
        text.resize(size, 'x');
        write_text(data_dir() + "/alice1.txt", text);
        ASSERT_EQ(restart().notes, std::vector<std::string>{padding_said});
    }
    const std::string padding_said =
        "The account file of alice1 holds a line that is no booking: \"" + std::string(60, 'x') +
        "...\".";
};

TEST_F(account_bound, a_booking_past_the_bound_is_refused_and_one_up_to_it_is_made) {
    struct bound_case {
        const char* name;
        bool waits;
        // Bytes left below the bound once the new line is in; past it when negative.
        int spare;
        op_status expected;
    };
    const bound_case cases[] = {
        {"a confirmed seat that just fits", false, 0, op_status::done},
        {"a confirmed seat one byte over", false, -1, op_status::account_full},
        {"a waiting place with room for its seat", true, 1, op_status::done},
        {"a waiting place without", true, 0, op_status::account_full},
    };
    for (const bound_case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long pnr = std::stoll(pnr_text());
        const passenger line = c.waits ? stored_booking(pnr, 12674, 1, {trains[0].frto}, 'w', 0)
                                       : stored_booking(pnr, 12684, 3, {3, 29}, 'c', 1);
        const auto room = static_cast<long long>(max_file_size - booking_line(line).size());
        grow_alice_to(static_cast<std::size_t>(room - c.spare));
        const auto before = snapshot_tree(dir.path());
        const booking_request r =
            c.waits ? booking_request{"alice1", station_id{trains[0].frto[0]},
                                      station_id{trains[0].frto[1]}, train_id{0}, compartment::ac1}
                    : booking_request{"alice1", station_id{3}, station_id{29}, train_id{5},
                                      compartment::nonac1};
        const booking_result b = store->book(r);
        EXPECT_EQ(b.status, c.expected);
        if (c.expected == op_status::account_full) {
            EXPECT_EQ(snapshot_tree(dir.path()), before);
        } else {
            EXPECT_EQ(b.p, line);
        }
        // Whatever happened, the next start reads every file.
        const open_report next = restart();
        EXPECT_EQ(next.outcome, open_outcome::later_run) << next.refusal;
        EXPECT_EQ(store->check_invariants(), std::vector<std::string>{padding_said});
        write_text(data_dir() + "/alice1.txt", "$tok");
        (void)restart();
    }
}

}  // namespace
}  // namespace railway::testing
