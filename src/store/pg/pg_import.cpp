// A data directory copied into an empty database in one transaction.
#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "store/account_format.hpp"
#include "store/data_dir_lock.hpp"
#include "store/field_reader.hpp"
#include "store/file_ops.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_text_state.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/user_name.hpp"

namespace railway::pg {

namespace {

struct named_account {
    std::string name;
    account a;
};

struct directory {
    long long cPNR = 0;
    std::array<train_state, train_count> trains{};
    std::vector<named_account> accounts;
};

transfer_result refusal(std::string line) {
    return {false, std::move(line)};
}

std::string train_path(const std::string& dir, int i) {
    return dir + "/trains/t" + std::to_string(i) + ".txt";
}

// The directory as a desk on the text files reads it; nothing when it cannot be taken whole.
std::optional<directory> read_directory(file_system& fs, const std::string& dir, std::string& why) {
    directory d;
    const auto pnr_text = read_file(fs, dir + "/trains/PNRdata.txt");
    if (!pnr_text) {
        why = dir + " is not a desk's data directory (trains/PNRdata.txt: " +
              describe(pnr_text.failure()) + ").";
        return std::nullopt;
    }
    const auto pnr = parse_pnr(*pnr_text);
    if (!pnr) {
        why = dir +
              "/trains/PNRdata.txt is damaged; start a desk on the directory once to repair it.";
        return std::nullopt;
    }
    d.cPNR = *pnr;
    for (int i = 0; i < train_count; ++i) {
        const auto text = read_file(fs, train_path(dir, i));
        const auto parsed = text ? parse_train_state(*text) : std::nullopt;
        if (!parsed || parsed->damaged) {
            why = train_path(dir, i) +
                  " is missing or damaged; start a desk on the directory once to repair it.";
            return std::nullopt;
        }
        d.trains[i] = parsed->state;
    }
    auto names = fs.list(dir);
    if (!names) {
        why = dir + " cannot be listed: " + describe(names.failure()) + ".";
        return std::nullopt;
    }
    std::sort(names->begin(), names->end());
    for (const std::string& file : *names) {
        if (!file.ends_with(".txt")) continue;
        const std::string user = file.substr(0, file.size() - 4);
        if (!valid_user_name(user)) continue;
        const auto text = read_file(fs, dir + "/" + file);
        if (!text) {
            why = dir + "/" + file + " cannot be read: " + describe(text.failure()) + ".";
            return std::nullopt;
        }
        account a = parse_account(*text);
        // White space after the last booking (a line break, say) is what the desk's own
        // reading passes over; anything else would be lost on the way.
        if (a.token.empty() || !a.unreadable.empty()) {
            why = dir + "/" + file + " holds something that is not a booking; nothing was moved.";
            return std::nullopt;
        }
        // A verifier goes to the server as a C string, which a NUL would cut short.
        if (a.token.find('\0') != std::string::npos) {
            why = dir + "/" + file + " holds a NUL byte in its verifier.";
            return std::nullopt;
        }
        d.accounts.push_back({user, std::move(a)});
    }
    return d;
}

[[nodiscard]] bool same_trains(const std::array<train_state, train_count>& a,
                               const std::array<train_state, train_count>& b, int& which) {
    for (which = 0; which < train_count; ++which)
        if (!(a[which] == b[which])) return false;
    return true;
}

struct counts {
    int accounts = 0;
    long long bookings = 0;
    long long waiting = 0;
};

// Inserts everything; an empty string when all went in, else why not.
std::string insert_all(connection& c, const directory& d, const transfer_progress& progress,
                       counts& n) {
    const int total = static_cast<int>(d.accounts.size());
    for (const named_account& na : d.accounts) {
        const rows r = c.exec("INSERT INTO accounts (name, verifier) VALUES ($1, $2)",
                              std::array<std::string_view, 2>{na.name, na.a.token});
        if (!r.ok()) return "account " + na.name + ": " + r.message();
        for (const passenger& p : na.a.bookings) {
            const std::array<std::string, 7> v = {
                std::to_string(p.PNR),     std::to_string(p.train_no), std::to_string(p.frto[0]),
                std::to_string(p.frto[1]), std::to_string(p.cmpt),     std::to_string(p.seatno),
                std::string(1, p.status)};
            const std::array<std::string_view, 8> params = {v[0], na.name, v[1], v[2],
                                                            v[3], v[4],    v[5], v[6]};
            const rows b = c.exec(
                "INSERT INTO bookings (pnr, user_name, train_no, origin, destination, cmpt, seat,"
                " status) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                params);
            if (!b.ok()) return "booking " + v[0] + " of " + na.name + ": " + b.message();
            ++n.bookings;
            n.waiting += p.status == status_waiting;
        }
        ++n.accounts;
        if (progress) progress(n.accounts, total);
    }
    return {};
}

// The sequence is not rolled back with a refused import, so it is set last, once all else
// holds. A counter that says every PNR has been issued leaves the sequence at its end.
std::string set_counter(connection& c, long long cPNR) {
    const bool spent = cPNR == pnr_exhausted;
    const std::string counter = std::to_string(spent ? pnr_exhausted - 1 : cPNR);
    const rows s = c.exec("SELECT setval('pnr_seq', $1, $2)",
                          std::array<std::string_view, 2>{counter, spent ? "t" : "f"});
    if (!s.ok()) return "the PNR counter: " + s.message();
    return {};
}

// The files a desk would derive from the records must be the files that are there.
std::string check_derived(connection& c, const directory& d) {
    const auto derived = derive_text_state(c);
    if (!derived) return "the database could not be read back.";
    int which = 0;
    if (!same_trains(derived->trains, d.trains, which))
        return "trains/t" + std::to_string(which) +
               ".txt disagrees with the account files; start a desk on the directory once to"
               " repair it.";
    const rows free = c.exec(
        "SELECT 1 FROM bookings w WHERE w.status = 'w' AND (SELECT count(*) FROM bookings b"
        " WHERE b.train_no = w.train_no AND b.cmpt = w.cmpt AND b.status = 'c') < 60");
    if (!free.ok() || free.count() > 0)
        return "a seat is free while someone waits for it; start a desk on the directory once to"
               " repair it.";
    const rows top = c.exec("SELECT coalesce(max(pnr), -1) FROM bookings");
    if (!top.ok() || top.integer(0, 0).value_or(-1) >= d.cPNR)
        return "the PNR counter is not above every PNR in use; start a desk on the directory"
               " once to repair it.";
    return {};
}

}  // namespace

transfer_result import_directory(std::string_view conninfo, file_system& fs, const std::string& dir,
                                 const transfer_progress& progress) {
    // The desks' own lock, so that no desk changes the directory while it is read.
    const auto lock = data_dir_lock::take(fs, dir);
    if (!lock)
        return refusal("Nothing was imported: " +
                       (lock.failure().error == EWOULDBLOCK
                            ? "a desk is using " + dir + "; end it first."
                            : dir + " cannot be opened: " + describe(lock.failure()) + "."));
    std::string why;
    const auto d = read_directory(fs, dir, why);
    if (!d) return refusal("Nothing was imported: " + why);

    connection c{std::string(conninfo), {}, operator_session};
    if (const auto bad = c.check_conninfo()) return refusal(*bad);
    if (!c.connect()) return refusal(c.cannot_connect());
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL READ COMMITTED"); !r.ok())
        return refusal("Nothing was imported: " + r.message());
    const schema_check schema = ensure_schema_in(c, schema_use::write);
    if (schema.state == schema_state::refused) return refusal(schema.refusal);
    const rows held =
        c.exec("SELECT (SELECT count(*) FROM accounts) + (SELECT count(*) FROM bookings)");
    if (!held.ok()) return refusal("Nothing was imported: " + held.message());
    if (held.integer(0, 0).value_or(1) != 0)
        return refusal("Nothing was imported: the " + c.where() +
                       " holds railway data already; import needs an empty database.");

    counts n;
    why = insert_all(c, *d, progress, n);
    if (why.empty()) why = check_derived(c, *d);
    if (why.empty()) why = set_counter(c, d->cPNR);
    if (!why.empty()) {
        (void)c.exec("ROLLBACK");
        return refusal("Nothing was imported: " + why);
    }
    const rows commit = c.exec("COMMIT");
    if (!commit.ok())
        return refusal(commit.status() == outcome::lost
                           ? "The connection was lost at the end: look whether the database holds"
                             " the data before importing again."
                           : "Nothing was imported: " + commit.message());
    return {true, "Imported " + std::to_string(n.accounts) + " accounts and " +
                      std::to_string(n.bookings) + " bookings (" + std::to_string(n.waiting) +
                      " waiting), next PNR " + std::to_string(d->cPNR) + ", into the " + c.where() +
                      "."};
}

}  // namespace railway::pg
