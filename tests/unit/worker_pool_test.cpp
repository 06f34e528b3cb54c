// The pool behind a start's shared reading: every piece of a run is done once, whatever the
// pool did before, its threads let go included, and a piece that throws is said to the caller.
#include "store/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace railway::testing {
namespace {

constexpr std::size_t pieces = 97;

// Runs one run of the pool and tells how often each piece was done.
std::vector<int> times_each_piece_ran(worker_pool& pool) {
    std::vector<std::atomic<int>> ran(pieces);
    pool.run(pieces, [&](std::size_t k) { ++ran[k]; });
    std::vector<int> counts;
    for (const auto& r : ran) counts.push_back(r.load());
    return counts;
}

TEST(worker_pool, every_piece_of_every_run_is_done_once_whatever_came_before) {
    struct sequence {
        std::string what;
        // Before the run that is counted: let_go() for true, a run for false.
        std::vector<bool> let_go_before;
    };
    const std::vector<sequence> sequences = {
        {"a first run", {}},
        {"a run after a run", {false}},
        {"a run after the threads were let go", {false, true}},
        {"a run after a let go with no run before", {true}},
        {"a run after two let goes in a row", {false, true, true}},
        {"a run after a run on new threads", {false, true, false}},
    };
    for (const unsigned threads : {1u, 4u}) {
        for (const sequence& s : sequences) {
            SCOPED_TRACE(s.what + " on " + std::to_string(threads) + " thread(s)");
            worker_pool pool(threads);
            for (const bool let_go : s.let_go_before) {
                if (let_go)
                    pool.let_go();
                else
                    EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
            }
            EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
        }
    }
}

TEST(worker_pool, a_piece_that_throws_is_said_to_the_caller_after_the_threads_were_let_go) {
    worker_pool pool(4);
    EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
    pool.let_go();
    std::atomic<int> done = 0;
    EXPECT_THROW(pool.run(pieces,
                          [&](std::size_t k) {
                              if (k == pieces / 2) throw std::runtime_error("unreadable");
                              ++done;
                          }),
                 std::runtime_error);
    // Every other piece was still done, so that what the caller drops is whole.
    EXPECT_EQ(done.load(), static_cast<int>(pieces) - 1);
    EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
}

}  // namespace
}  // namespace railway::testing
