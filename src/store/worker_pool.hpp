#pragma once
// A few threads that share the start's work: reading a thousand account files, sorting twelve
// long waiting lists. Each piece of work writes only its own result, and the caller puts the
// results together in the order of the pieces, so what comes out never depends on which
// thread ran what, or when.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace railway {

// The threads a start shares its work among on this machine: up to one per train, since the
// start's widest work is a waiting list per train, and each thread costs the start a tenth of
// a millisecond to make.
[[nodiscard]] unsigned start_threads();

class worker_pool {
  public:
    // threads counts the caller's own: with 1 every piece runs on the caller's thread. The
    // others are made the first time a run has more than one piece.
    explicit worker_pool(unsigned threads);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    [[nodiscard]] unsigned size() const { return size_; }
    // Calls work(k) once for each k below pieces, on the caller's thread and the pool's, and
    // returns once every call has returned. What the first call to throw threw is thrown
    // again here. Threads are made for the run only up to width, the caller's counted: a run
    // too small to pay for them all makes fewer, and a wider run later makes the rest.
    void run(std::size_t pieces, const std::function<void(std::size_t)>& work);
    void run(std::size_t pieces, const std::function<void(std::size_t)>& work, unsigned width);
    // The threads end as soon as they are idle, while the caller goes on with work of its own;
    // the pool waits for them only when it goes. A later run makes new ones.
    void let_go();
    // A run, then let_go(), for the caller's last run: each thread ends as soon as it finds no
    // piece left to take, while the others still do theirs, so that none is left to end once
    // the run is over.
    void run_then_let_go(std::size_t pieces, const std::function<void(std::size_t)>& work);

  private:
    void serve(const std::stop_token& stop);
    // Takes pieces of the current run until none is left.
    void take_pieces();

    unsigned size_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable done_;
    // The current run, guarded by mutex_.
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::size_t pieces_ = 0;
    std::size_t next_ = 0;
    std::size_t unfinished_ = 0;
    std::exception_ptr failure_;
    // Set for a run after which the threads are let go.
    bool last_run_ = false;
    // Last, so that they stop before what they use goes.
    std::vector<std::jthread> threads_;
    std::vector<std::jthread> leaving_;
};

}  // namespace railway
