// A database written out as a new data directory, from one snapshot of the database.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "store/file_ops.hpp"
#include "store/passenger.hpp"
#include "store/pg/interrupt_watch.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_text_state.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/pg/stale_partials.hpp"
#include "store/text_store.hpp"

namespace railway::pg {

namespace {

// What was written so far, taken away again unless the export is kept.
class staging {
  public:
    staging(file_system& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    staging(const staging&) = delete;
    staging& operator=(const staging&) = delete;
    ~staging() {
        if (kept_) return;
        for (auto f = files_.rbegin(); f != files_.rend(); ++f) (void)fs_.remove(*f);
        std::error_code ec;
        for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d) std::filesystem::remove(*d, ec);
    }

    // 0, or mkdir's -errno.
    [[nodiscard]] int make_dir(const std::string& path) {
        const io_result<void> made = make_directory(fs_, path);
        if (made) dirs_.push_back(path);
        return -errno_of(made);
    }
    [[nodiscard]] bool write(const std::string& dir, const std::string& name,
                             std::string_view content) {
        if (create_exclusive(fs_, dir, name, content) != create_result::created) return false;
        files_.push_back(dir + "/" + name);
        return true;
    }
    void keep() { kept_ = true; }
    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    file_system& fs_;
    std::string path_;
    std::vector<std::string> files_;
    std::vector<std::string> dirs_;
    bool kept_ = false;
};

transfer_result refusal(std::string line) {
    return {false, std::move(line)};
}

std::string parent_of(const std::string& path) {
    const std::string p = std::filesystem::path(path).parent_path().string();
    return p.empty() ? "." : p;
}

[[nodiscard]] bool flush_dir(file_system& fs, const std::string& dir) {
    unique_file d(fs, fs.open(dir, O_RDONLY | O_DIRECTORY, 0));
    return d.valid() && fs.fsync(d.get()) == 0;
}

// Nothing at all by that name, not even a link that leads nowhere.
[[nodiscard]] bool name_is_free(file_system& fs, const std::string& path) {
    unique_file f(fs, fs.open(path, O_RDONLY | O_NOFOLLOW, 0));
    return f.get() == -ENOENT;
}

passenger passenger_at(const rows& r, int i) {
    passenger p;
    p.PNR = r.integer(i, 1).value_or(0);
    p.train_no = static_cast<int>(r.integer(i, 2).value_or(0));
    p.frto = {static_cast<int>(r.integer(i, 3).value_or(0)),
              static_cast<int>(r.integer(i, 4).value_or(0))};
    p.cmpt = static_cast<int>(r.integer(i, 5).value_or(0));
    p.seatno = static_cast<int>(r.integer(i, 6).value_or(0));
    p.status = r.text(i, 7).empty() ? '\0' : r.text(i, 7).front();
    return p;
}

struct counts {
    int accounts = 0;
    long long bookings = 0;
};

// What is written out, read in one snapshot and held by the export alone, so that writing
// the files holds nothing on the server.
struct snapshot {
    rows accounts;
    rows bookings;
    text_state derived;
};

std::optional<snapshot> read_snapshot(connection& c, std::string& why) {
    snapshot s{c.exec("SELECT name, verifier FROM accounts ORDER BY name"),
               c.exec("SELECT user_name, pnr, train_no, origin, destination, cmpt, seat, status"
                      " FROM bookings ORDER BY user_name, pnr"),
               {}};
    if (!s.accounts.ok() || !s.bookings.ok()) {
        why = "the database could not be read: " +
              (s.accounts.ok() ? s.bookings.message() : s.accounts.message());
        return std::nullopt;
    }
    const auto derived = derive_text_state(c);
    if (!derived) {
        why = "the database could not be read.";
        return std::nullopt;
    }
    s.derived = *derived;
    return s;
}

std::string reason(int negative_errno) {
    return describe(io_error(-negative_errno));
}

// One file per account, its bookings in the order they were made. Lines name the directory
// asked for (shown), not the partial one the files go to first.
std::string write_accounts(const snapshot& s, staging& out, const std::string& shown,
                           const interrupt_watch& watch, const transfer_progress& progress,
                           counts& n) {
    const rows& accounts = s.accounts;
    const rows& bookings = s.bookings;
    const int total = accounts.count();
    int b = 0;
    for (int i = 0; i < total; ++i) {
        if (watch.interrupted()) return "the export was interrupted.";
        const std::string name(accounts.text(i, 0));
        account a{std::string(accounts.text(i, 1)), {}, {}};
        // Both lists are in name order, so each account's bookings follow on from the last.
        for (; b < bookings.count() && bookings.text(b, 0) == name; ++b)
            a.bookings.push_back(passenger_at(bookings, b));
        if (!out.write(out.path(), name + ".txt", format_account(a)))
            return shown + "/" + name + ".txt could not be written.";
        n.bookings += static_cast<long long>(a.bookings.size());
        ++n.accounts;
        if (progress) progress(n.accounts, total);
    }
    return {};
}

std::string write_trains(const text_state& derived, staging& out, const std::string& shown) {
    const std::string trains_dir = out.path() + "/trains";
    if (const int made = out.make_dir(trains_dir); made != 0)
        return shown + "/trains could not be made: " + reason(made) + ".";
    if (!out.write(trains_dir, "PNRdata.txt", format_pnr(derived.next_pnr)))
        return shown + "/trains/PNRdata.txt could not be written.";
    for (int i = 0; i < train_count; ++i) {
        const std::string name = train_file_name(i);
        if (!out.write(trains_dir, name, format_train_state(derived.trains[i])))
            return shown + "/trains/" + name + " could not be written.";
    }
    return {};
}

}  // namespace

transfer_result export_directory(std::string_view conninfo, file_system& fs, const std::string& dir,
                                 const transfer_progress& progress) {
    if (!name_is_free(fs, dir))
        return refusal("Nothing was exported: " + dir + " exists; export makes a new directory.");
    connection c{std::string(conninfo), {}, operator_session};
    if (const auto bad = c.check_conninfo()) return refusal(*bad);
    if (!c.connect()) return refusal(c.cannot_connect());
    // One snapshot: desks working meanwhile change nothing of what is written. It takes no
    // lock that a desk starting or booking would wait for, and ends before the files are
    // written.
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !r.ok())
        return refusal("Nothing was exported: " + r.message());
    const schema_check schema = ensure_schema_in(c, schema_use::read);
    if (schema.state == schema_state::refused)
        return refusal("Nothing was exported: " + schema.refusal);
    std::string why;
    const auto s = read_snapshot(c, why);
    (void)c.exec("ROLLBACK");
    if (!s) return refusal("Nothing was exported: " + why);

    remove_stale_partials(dir);
    // Before the staging, so that a signal is raised again only once the partial is gone.
    const interrupt_watch watch;
    staging out(fs, partial_name(dir));
    if (const int made = out.make_dir(out.path()); made != 0)
        return refusal("Nothing was exported: " + dir + " could not be made: " + reason(made) +
                       ".");
    counts n;
    why = write_accounts(*s, out, dir, watch, progress, n);
    if (why.empty()) why = write_trains(s->derived, out, dir);
    if (why.empty() && watch.interrupted()) why = "the export was interrupted.";
    if (why.empty()) {
        if (const int moved = fs.rename(out.path(), dir); moved != 0) {
            why = dir + " could not be put in place: " + reason(moved) + ".";
        } else if (!flush_dir(fs, parent_of(dir))) {
            // Taken back under its partial name, which the staging then removes.
            (void)fs.rename(dir, out.path());
            why = dir + " could not be made durable.";
        }
    }
    if (!why.empty()) return refusal("Nothing was exported: " + why);
    out.keep();
    return {true, "Exported " + std::to_string(n.accounts) + " accounts and " +
                      std::to_string(n.bookings) + " bookings from the " + c.where() + " to " +
                      dir + "."};
}

}  // namespace railway::pg
