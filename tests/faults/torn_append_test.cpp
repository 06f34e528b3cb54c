// A booking's line is appended to its account file in one write: a stop in the middle of that
// write, before the user was told, leaves the start of the line. Stopped at every byte of the
// line, the next start takes away what was written of it with one note and touches no whole
// record; the line written whole is a booking the user was not told of, which may stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/oracle.hpp"
#include "sweep_operations.hpp"

namespace railway::testing {
namespace {

const std::string account = sweep_dir + "/alice1.txt";
const std::string torn_note = "Removed the unfinished booking line at the end of alice1.txt.";

// The desk with alice1's first booking of the run made: the counter file holds a block of
// PNRs, so the next booking's first change to the disk is the write of its line.
struct booked_once {
    booked_once() : w(op(), base()) {
        const booking_result b = w.desk->book(on("alice1", 5, compartment::nonac1));
        if (b.status != op_status::done) throw std::runtime_error("the first booking failed");
        before = w.disk->dump(sweep_dir).at("alice1.txt");
    }
    static const operation& op() {
        return *std::ranges::find(sweep_operations(), "a confirmed booking", &operation::name);
    }
    // The booking whose line is cut short; killed when the stop strikes.
    void book_again() {
        try {
            (void)w.desk->book(on("alice1", 11, compartment::ac1));
        } catch (const killed&) {
        }
    }

    // Built once, on first use.
    static const prepared& base() {
        static const std::unique_ptr<prepared> built = prepare_for(op());
        return *built;
    }
    world w;
    std::string before;
};

// The second booking's line, as a run without a stop writes it.
std::string the_line() {
    booked_once run;
    run.book_again();
    const std::string after = run.w.disk->dump(sweep_dir).at("alice1.txt");
    if (!after.starts_with(run.before)) throw std::runtime_error("the booking was not appended");
    return after.substr(run.before.size());
}

TEST(torn_append, a_stop_at_any_byte_of_the_line_leaves_the_records_whole) {
    const std::string line = the_line();
    ASSERT_GT(line.size(), 20u);
    for (std::size_t written = 1; written <= line.size(); ++written) {
        SCOPED_TRACE(::testing::Message() << written << " of " << line.size() << " bytes");
        booked_once run;
        if (written < line.size()) run.w.faults.short_write(exactly(account), written);
        run.w.process.stop_after(1);
        run.book_again();
        ASSERT_TRUE(run.w.process.stopped()) << "the write of the line is the first change";
        run.w.end_process();
        ASSERT_EQ(run.w.disk->dump(sweep_dir).at("alice1.txt"),
                  run.before + line.substr(0, written));
        EXPECT_TRUE(expect_sound(*run.w.disk, sweep_dir, run.w.told));

        text_store first(*run.w.disk, sweep_dir);
        const open_report r = first.open();
        const bool whole = written == line.size();
        EXPECT_EQ(std::ranges::count(r.notes, torn_note), whole ? 0 : 1);
        for (const std::string& note : r.notes)
            EXPECT_TRUE(note == torn_note || note.starts_with("Repaired train ")) << note;
        EXPECT_EQ(run.w.disk->dump(sweep_dir).at("alice1.txt"),
                  whole ? run.before + line : run.before)
            << "only the line cut short goes";
        EXPECT_EQ(first.check_invariants(), std::vector<std::string>{});
        EXPECT_TRUE(first.save_at_exit());
    }
}

}  // namespace
}  // namespace railway::testing
