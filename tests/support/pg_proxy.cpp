/*
 * Carries bytes between Unix sockets on one background thread: each connection a desk makes to the
 * proxy's own socket gets a matching one to the server. Tests call the controls from their own
 * thread; these set flags under the mutex, and a cut or a stall also writes to a pipe so that the
 * poll loop wakes. The loop lists the open pairs for poll, then accepts and forwards under the
 * same mutex and drops the pairs that have ended. The listener is bound before the thread starts,
 * so a desk can connect as soon as the constructor returns.
 */
#include "support/pg_proxy.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>

namespace railway::testing {

namespace {

sockaddr_un address_of(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The test is >= because the ending zero, which the copy below takes along, needs a place in
    // sun_path too.
    if (path.size() >= sizeof a.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// libpq looks for this name when its host is a directory, so via() gives just the directory and
// the port.
std::string socket_path(const std::string& dir, int port) {
    return dir + "/.s.PGSQL." + std::to_string(port);
}

// Leaves -1 behind, so a second call does nothing and run() can tell an ended pair.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

pg_proxy::pg_proxy(std::string server_dir, int port)
    : server_socket_(socket_path(server_dir, port)), port_(port) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = address_of(socket_path(dir_.str(), port_));
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 64) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("proxy: ") + std::strerror(errno));
    thread_ = std::thread([this] { run(); });
}

pg_proxy::~pg_proxy() {
    // The flag is set before the wake, so the loop sees it once poll returns. Descriptors are
    // closed only after the join, when the thread no longer uses them.
    stop_ = true;
    wake();
    thread_.join();
    for (pair& p : pairs_) {
        close_fd(p.desk);
        close_fd(p.server);
    }
    close_fd(listener_);
    close_fd(wake_[0]);
    close_fd(wake_[1]);
}

std::string pg_proxy::via() const {
    return " host=" + dir_.str() + " port=" + std::to_string(port_);
}

void pg_proxy::cut_reply_to(std::string_view marker, bool then_refuse) {
    const std::lock_guard<std::mutex> l(m_);
    // An empty marker arms nothing for later: it marks the pairs open now, and each of them ends
    // at its own next reply. Otherwise the first message holding the marker disarms the proxy and
    // marks its own pair alone.
    armed_ = !marker.empty();
    marker_ = marker;
    refuse_after_cut_ = then_refuse;
    if (marker.empty())
        for (pair& p : pairs_) p.cut_at_reply = true;
    wake();
}

void pg_proxy::stall() {
    const std::lock_guard<std::mutex> l(m_);
    for (pair& p : pairs_) p.stalled = true;
    wake();
}

void pg_proxy::refuse_new(bool refuse) {
    const std::lock_guard<std::mutex> l(m_);
    // No wake is needed: the flag matters only when a connection comes, and that ends the poll by
    // itself.
    refuse_new_ = refuse;
}

void pg_proxy::wake() {
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
}

void pg_proxy::accept_one() {
    int desk = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (desk < 0) return;
    if (refuse_new_) {
        close_fd(desk);
        return;
    }
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = address_of(server_socket_);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close_fd(server);
        close_fd(desk);
        return;
    }
    pairs_.push_back({desk, server, false, false});
}

bool pg_proxy::forward(pair& p, bool from_server) {
    std::array<char, 65536> buf{};
    const int from = from_server ? p.server : p.desk;
    const int to = from_server ? p.desk : p.server;
    const ssize_t n = ::read(from, buf.data(), buf.size());
    if (n <= 0) return false;
    if (!from_server && armed_ &&
        std::string_view(buf.data(), static_cast<std::size_t>(n)).find(marker_) !=
            std::string_view::npos) {
        armed_ = false;
        p.cut_at_reply = true;
    }
    // The message that set the mark has already gone on to the server. The reply stays behind in
    // buf, and false makes run() close both ends.
    if (from_server && p.cut_at_reply) {
        if (refuse_after_cut_) refuse_new_ = true;
        return false;
    }
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(to, buf.data() + done, static_cast<std::size_t>(n - done));
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

void pg_proxy::run() {
    while (!stop_) {
        // Slots 0 and 1 are the pipe and the listener; pair i has its desk at 2 + 2i and its
        // server at 3 + 2i, so pair 1 has slots 4 and 5. A stalled pair keeps its slots, as poll
        // skips a descriptor of -1.
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        {
            const std::lock_guard<std::mutex> l(m_);
            for (const pair& p : pairs_) {
                // A stalled pair is not read, so its bytes wait in the sockets.
                fds.push_back({p.stalled ? -1 : p.desk, POLLIN, 0});
                fds.push_back({p.stalled ? -1 : p.server, POLLIN, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) {
            char drain[64];
            (void)!::read(wake_[0], drain, sizeof drain);
        }
        const std::lock_guard<std::mutex> l(m_);
        if (fds[1].revents & POLLIN) accept_one();
        // Pairs only grow at the end while the lock is held, so the first ones match fds.
        for (std::size_t i = 0, f = 2; f + 1 < fds.size() && i < pairs_.size(); ++i, f += 2) {
            pair& p = pairs_[i];
            // The stall may have come while poll waited without the lock, after the list was
            // built.
            if (p.stalled) continue;
            bool open = true;
            if (fds[f].revents) open = forward(p, false);
            if (open && fds[f + 1].revents) open = forward(p, true);
            if (!open) {
                close_fd(p.desk);
                close_fd(p.server);
            }
        }
        // Erasing inside the loop would shift the later pairs away from their slots in fds.
        std::erase_if(pairs_, [](const pair& p) { return p.desk < 0; });
    }
}

std::unique_ptr<pg_proxy> proxy_to_test_server() {
    const char* s = std::getenv("RAILWAY_TEST_DATABASE");
    const std::string conninfo = s ? s : "";
    std::smatch host, port;
    static const std::regex host_re(R"(host=(\S+))");
    static const std::regex port_re(R"(port=(\d+))");
    if (!std::regex_search(conninfo, host, host_re)) throw std::runtime_error("no test server");
    const int p = std::regex_search(conninfo, port, port_re) ? std::stoi(port[1]) : 5432;
    return std::make_unique<pg_proxy>(host[1], p);
}

}  // namespace railway::testing
