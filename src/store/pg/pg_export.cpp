// A database written out as a new data directory, from one snapshot of the database.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "store/file_ops.hpp"
#include "store/passenger.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_text_state.hpp"
#include "store/pg/pg_transfer.hpp"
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

    [[nodiscard]] bool make_dir(const std::string& path) {
        if (make_directory(fs_, path) != 0) return false;
        dirs_.push_back(path);
        return true;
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

// One file per account, its bookings in the order they were made.
std::string write_accounts(const snapshot& s, staging& out, const transfer_progress& progress,
                           counts& n) {
    const rows& accounts = s.accounts;
    const rows& bookings = s.bookings;
    const int total = accounts.count();
    int b = 0;
    for (int i = 0; i < total; ++i) {
        const std::string name(accounts.text(i, 0));
        account a{std::string(accounts.text(i, 1)), {}, {}};
        // Both lists are in name order, so each account's bookings follow on from the last.
        for (; b < bookings.count() && bookings.text(b, 0) == name; ++b)
            a.bookings.push_back(passenger_at(bookings, b));
        if (!out.write(out.path(), name + ".txt", format_account(a)))
            return out.path() + "/" + name + ".txt could not be written.";
        n.bookings += static_cast<long long>(a.bookings.size());
        ++n.accounts;
        if (progress) progress(n.accounts, total);
    }
    return {};
}

std::string write_trains(const text_state& derived, staging& out) {
    const std::string trains_dir = out.path() + "/trains";
    if (!out.make_dir(trains_dir)) return trains_dir + " could not be made.";
    if (!out.write(trains_dir, "PNRdata.txt", format_pnr(derived.next_pnr)))
        return trains_dir + "/PNRdata.txt could not be written.";
    for (int i = 0; i < train_count; ++i) {
        const std::string name = train_file_name(i);
        if (!out.write(trains_dir, name, format_train_state(derived.trains[i])))
            return trains_dir + "/" + name + " could not be written.";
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
    if (!c.connect()) return refusal("Cannot connect to the " + c.where() + ": " + c.error());
    // One snapshot: desks working meanwhile change nothing of what is written. It takes no
    // lock that a desk starting or booking would wait for, and ends before the files are
    // written.
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !r.ok())
        return refusal("Nothing was exported: " + r.message());
    const schema_check schema = check_schema(c);
    if (schema.state == schema_state::refused)
        return refusal("Nothing was exported: " + schema.refusal);
    if (schema.state == schema_state::absent)
        return refusal("Nothing was exported: The " + c.where() + " holds no railway data.");
    std::string why;
    const auto s = read_snapshot(c, why);
    (void)c.exec("ROLLBACK");
    if (!s) return refusal("Nothing was exported: " + why);

    staging out(fs, dir + ".partial-" + std::to_string(::getpid()));
    if (!out.make_dir(out.path()))
        return refusal("Nothing was exported: " + out.path() + " could not be made.");
    counts n;
    why = write_accounts(*s, out, progress, n);
    if (why.empty()) why = write_trains(s->derived, out);
    if (why.empty() && (fs.rename(out.path(), dir) != 0 || !flush_dir(fs, parent_of(dir))))
        why = dir + " could not be put in place.";
    if (!why.empty()) {
        (void)fs.rename(dir, out.path());
        return refusal("Nothing was exported: " + why);
    }
    out.keep();
    return {true, "Exported " + std::to_string(n.accounts) + " accounts and " +
                      std::to_string(n.bookings) + " bookings from the " + c.where() + " to " +
                      dir + "."};
}

}  // namespace railway::pg
