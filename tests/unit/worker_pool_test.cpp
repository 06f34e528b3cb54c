// The pool behind a start's shared reading: every piece of a run is done once, whatever the
// pool did before, its threads let go included (by let_go() or after a last run), a run makes
// no more threads than it is given, and a piece that throws is said to the caller.
#include "store/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace railway::testing {
namespace {

constexpr std::size_t pieces = 97;

// Runs one run of the pool on at most width threads, or as its last run (after which the
// threads are let go), and tells how often each piece was done.
std::vector<int> times_each_piece_ran(worker_pool& pool, unsigned width = 64, bool last = false) {
    std::vector<std::atomic<int>> ran(pieces);
    const auto count = [&](std::size_t k) { ++ran[k]; };
    if (last)
        pool.run_then_let_go(pieces, count);
    else
        pool.run(pieces, count, width);
    std::vector<int> counts;
    for (const auto& r : ran) counts.push_back(r.load());
    return counts;
}

TEST(worker_pool, every_piece_of_every_run_is_done_once_whatever_came_before) {
    // What the pool does before the runs that are counted: a run as wide as the pool, one on
    // two threads, a last run, or let_go().
    enum class step { run, narrow_run, last_run, let_go };
    struct sequence {
        std::string what;
        std::vector<step> before;
    };
    const std::vector<sequence> sequences = {
        {"a first run", {}},
        {"a run after a run", {step::run}},
        {"a run after the threads were let go", {step::run, step::let_go}},
        {"a run after a let go with no run before", {step::let_go}},
        {"a run after two let goes in a row", {step::run, step::let_go, step::let_go}},
        {"a run after a run on new threads", {step::run, step::let_go, step::run}},
        {"a run wider than the run before", {step::narrow_run}},
        {"a run after a wide run and a narrow one", {step::run, step::narrow_run}},
        {"a run after a narrow run was let go", {step::narrow_run, step::let_go}},
        {"a run after a last run", {step::last_run}},
        {"a run after a run and a last run", {step::run, step::last_run}},
        {"a run after a last run and a let go", {step::last_run, step::let_go}},
    };
    for (const unsigned threads : {1u, 4u}) {
        for (const sequence& s : sequences) {
            SCOPED_TRACE(s.what + " on " + std::to_string(threads) + " thread(s)");
            worker_pool pool(threads);
            for (const step st : s.before) {
                if (st == step::let_go)
                    pool.let_go();
                else
                    EXPECT_EQ(times_each_piece_ran(pool, st == step::narrow_run ? 2 : threads,
                                                   st == step::last_run),
                              std::vector<int>(pieces, 1));
            }
            // A plain run, then a last one on what it left.
            EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
            EXPECT_EQ(times_each_piece_ran(pool, threads, true), std::vector<int>(pieces, 1));
        }
    }
}

TEST(worker_pool, a_first_run_narrower_than_the_pool_is_done_on_no_more_threads_than_its_width) {
    worker_pool pool(4);
    std::mutex mutex;
    std::set<std::thread::id> ran_on;
    pool.run(
        pieces,
        [&](std::size_t) {
            const std::lock_guard lock(mutex);
            ran_on.insert(std::this_thread::get_id());
        },
        2);
    EXPECT_LE(ran_on.size(), 2u);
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

TEST(worker_pool, a_piece_of_a_last_run_that_throws_is_said_and_the_pool_runs_again) {
    worker_pool pool(4);
    EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
    std::atomic<int> done = 0;
    EXPECT_THROW(pool.run_then_let_go(pieces,
                                      [&](std::size_t k) {
                                          if (k == pieces / 2)
                                              throw std::runtime_error("unreadable");
                                          ++done;
                                      }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), static_cast<int>(pieces) - 1);
    EXPECT_EQ(times_each_piece_ran(pool), std::vector<int>(pieces, 1));
}

}  // namespace
}  // namespace railway::testing
