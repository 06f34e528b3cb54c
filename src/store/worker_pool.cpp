/*
 * Shares numbered pieces of work between the calling thread and threads made on demand. A run
 * publishes its work under mutex_, takes pieces beside the threads, then waits until none is
 * unfinished. Between runs the threads sleep in serve(). There is one set of run fields, so a
 * second run must not start before the first returns.
 */
#include "store/worker_pool.hpp"

#include <algorithm>
#include <utility>

#include "catalogue/catalogue.hpp"

namespace railway {

unsigned start_threads() {
    constexpr unsigned most = train_count;
    // hardware_concurrency() gives 0 when the count is unknown; that becomes 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, most);
}

worker_pool::worker_pool(unsigned threads) : size_(std::max(threads, 1u)) {}

worker_pool::~worker_pool() {
    let_go();
    // Each wakes from its wait once asked to stop; the jthreads join as they go.
    leaving_.clear();
}

void worker_pool::let_go() {
    for (std::jthread& t : threads_) {
        t.request_stop();
        leaving_.push_back(std::move(t));
    }
    // The moved-from jthreads own nothing, so clearing them joins nothing and does not block.
    threads_.clear();
}

void worker_pool::run(std::size_t pieces, const std::function<void(std::size_t)>& work) {
    run(pieces, work, size_);
}

void worker_pool::run_then_let_go(std::size_t pieces,
                                  const std::function<void(std::size_t)>& work) {
    {
        const std::lock_guard lock(mutex_);
        last_run_ = true;
    }
    // A thread that woke only once every piece was taken waits again: let_go() ends it.
    const auto after = [this] {
        let_go();
        const std::lock_guard lock(mutex_);
        last_run_ = false;
    };
    try {
        run(pieces, work);
    } catch (...) {
        after();
        throw;
    }
    after();
}

void worker_pool::run(std::size_t pieces, const std::function<void(std::size_t)>& work,
                      unsigned width) {
    if (pieces == 0) return;
    const auto threads = static_cast<unsigned>(std::min<std::size_t>({size_, width, pieces}));
    if (threads <= 1) {
        // Here a throw ends the run at once; with threads, the remaining pieces still run first.
        for (std::size_t k = 0; k < pieces; ++k) work(k);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        pieces_ = pieces;
        next_ = 0;
        unfinished_ = pieces;
        failure_ = nullptr;
    }
    wake_.notify_all();
    // With 4 threads wanted and 1 held, two are made: the caller is the fourth.
    while (threads_.size() + 1 < threads)
        threads_.emplace_back([this](const std::stop_token& stop) { serve(stop); });
    take_pieces();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return unfinished_ == 0; });
    work_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void worker_pool::serve(const std::stop_token& stop) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // After a stop request this still returns true while pieces remain, so a thread leaves
            // only when none is left to take.
            if (!wake_.wait(lock, stop, [&] { return work_ != nullptr && next_ < pieces_; }))
                return;
        }
        take_pieces();
        const std::lock_guard lock(mutex_);
        if (last_run_) return;
    }
}

void worker_pool::take_pieces() {
    for (;;) {
        std::size_t k = 0;
        const std::function<void(std::size_t)>* work = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (work_ == nullptr || next_ == pieces_) return;
            // Claimed under the lock, so no piece runs twice.
            k = next_++;
            work = work_;
        }
        std::exception_ptr thrown;
        try {
            (*work)(k);
        } catch (...) {
            thrown = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        if (thrown && !failure_) failure_ = thrown;
        // Counted down after a throw too, or run() would wait forever.
        if (--unfinished_ == 0) done_.notify_one();
    }
}

}  // namespace railway
