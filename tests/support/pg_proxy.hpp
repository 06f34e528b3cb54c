#pragma once
// A proxy between desks and the throwaway server, on a socket of its own, that does to their
// connections what a network does: carry them, cut one just as the server answers, stall them
// all as a pulled cable would, or turn new ones away as a server gone from the network would.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace railway::testing {

class pg_proxy {
  public:
    // Forwards to the server's unix socket <server_dir>/.s.PGSQL.<port>.
    pg_proxy(std::string server_dir, int port);
    ~pg_proxy();
    pg_proxy(const pg_proxy&) = delete;
    pg_proxy& operator=(const pg_proxy&) = delete;

    // What to add to a connection string to go through the proxy.
    [[nodiscard]] std::string via() const;

    // The next reply the server sends on a connection, once the desk has sent a message holding
    // marker on it (on a connection open now, any message when marker is empty), is dropped and
    // that connection closed on both sides: the server did the work, the desk never hears of
    // it. Once. With then_refuse, new connections are refused from then on.
    void cut_reply_to(std::string_view marker, bool then_refuse = false);
    void cut_at_next_reply() { cut_reply_to({}); }
    // Every connection open now carries nothing more either way and stays open.
    void stall();
    // New connections are closed as soon as they come.
    void refuse_new(bool refuse);

  private:
    struct pair {
        int desk = -1;
        int server = -1;
        bool cut_at_reply = false;
        bool stalled = false;
    };
    void run();
    void accept_one();
    // Moves what one side has to the other; false when the pair is done.
    bool forward(pair& p, bool from_server);
    void wake();

    temp_dir dir_{"railway-proxy"};
    std::string server_socket_;
    int port_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex m_;
    std::vector<pair> pairs_;
    bool refuse_new_ = false;
    bool armed_ = false;
    std::string marker_;
    bool refuse_after_cut_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A proxy to the throwaway server that RAILWAY_TEST_DATABASE names.
[[nodiscard]] std::unique_ptr<pg_proxy> proxy_to_test_server();

}  // namespace railway::testing
