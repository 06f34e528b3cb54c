/*
 * Reads a database into account records and copies such records back into tables. On the way out,
 * open declares two cursors and starts a thread that from then on is the one using the connection;
 * read_all merges accounts with bookings into batches, put queues them and next hands them out
 * singly. The mutex guards the queue, the end and stop flags, the failure and the booking count,
 * and one condition variable wakes both sides. On the way in, insert_records streams both tables
 * through COPY, checks the result and sets the sequence, leaving commit or rollback to the caller.
 */
#include "store/pg/pg_records.hpp"

#include <algorithm>
#include <array>

#include "store/booked_numbers.hpp"
#include "store/number_text.hpp"
#include "store/pg/booking_row.hpp"
#include "store/pg/catalogue_sql.hpp"
#include "store/rule_book.hpp"

namespace railway::pg {

namespace {

// Both in the database's order of names, which its indexes keep, so that each account's
// bookings follow on from the last.
constexpr std::string_view declare_accounts =
    "DECLARE accounts_in_order NO SCROLL CURSOR FOR SELECT name, verifier FROM accounts"
    " ORDER BY name";
// read_all compares column 0 with the account's name and passes 1 to booking_at, so a change in
// the order of these columns has to be made there too.
constexpr std::string_view declare_bookings =
    "DECLARE bookings_in_order NO SCROLL CURSOR FOR SELECT user_name, pnr, train_no, origin,"
    " destination, cmpt, seat, status FROM bookings ORDER BY user_name, pnr";
// Rows a FETCH takes at a time, and accounts handed over at a time: few at first, so that the
// taker starts soon, then more, so that the threads meet seldom. Accounts read ahead of the
// taker at the most.
constexpr int first_fetch = 1000;
constexpr int most_fetched = 20000;
constexpr std::size_t first_batch = 64;
constexpr std::size_t batch_size = 512;
// Counted in batches: eight full ones are 4096 accounts queued, besides the batch being filled and
// the one next() is emptying.
constexpr std::size_t batches_ahead = 8;

std::string unreadable(const rows& r) {
    return "the database could not be read: " + r.message();
}

}  // namespace

// The caller must have begun a transaction, as these cursors live only inside one. Every query
// here runs before the thread starts, so the connection is never used by two threads at once.
std::unique_ptr<record_cursor> record_cursor::open(connection& c, std::string& why) {
    const rows head = c.exec(with_catalogue("SELECT {next_pnr}, (SELECT count(*) FROM accounts)"));
    if (!head.ok()) {
        why = unreadable(head);
        return nullptr;
    }
    for (const std::string_view sql : {declare_accounts, declare_bookings}) {
        if (const rows r = c.exec(sql); !r.ok()) {
            why = unreadable(r);
            return nullptr;
        }
    }
    std::unique_ptr<record_cursor> cursor(new record_cursor(c, head));
    // The thread keeps a bare pointer, which stays good because the object is on the heap and its
    // destructor joins the thread.
    cursor->reader_ = std::thread([p = cursor.get()] { p->read_all(); });
    return cursor;
}

record_cursor::record_cursor(connection& c, const rows& head)
    : c_(c),
      next_pnr_(head.integer(0, 0).value_or(first_pnr)),
      total_(static_cast<int>(head.integer(0, 1).value_or(0))) {}

// The flag is set under the mutex so that a reader about to sleep in put cannot miss it. Only put
// looks at it, so a FETCH under way is finished first.
record_cursor::~record_cursor() {
    {
        const std::lock_guard<std::mutex> hold(m_);
        stop_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable()) reader_.join();
}

// The batch in taken_ belongs to the taker alone, so the lock is needed only once per batch.
std::optional<account_record> record_cursor::next() {
    if (next_taken_ == taken_.size()) {
        std::unique_lock<std::mutex> hold(m_);
        changed_.wait(hold, [&] { return !queue_.empty() || done_; });
        // Empty after the wait means that the reader is done; batches queued before a failure are
        // still given out first. The end and a failure look the same here, so the caller has to
        // ask failure() as well.
        if (queue_.empty()) return std::nullopt;
        taken_ = std::move(queue_.front());
        queue_.pop_front();
        next_taken_ = 0;
        hold.unlock();
        changed_.notify_all();
    }
    return std::move(taken_[next_taken_++]);
}

std::optional<std::string> record_cursor::failure() const {
    const std::lock_guard<std::mutex> hold(m_);
    return failure_;
}

bool record_cursor::put(std::vector<account_record>& batch) {
    std::unique_lock<std::mutex> hold(m_);
    changed_.wait(hold, [&] { return queue_.size() < batches_ahead || stop_; });
    if (stop_) return false;
    queue_.push_back(std::move(batch));
    // A moved-from vector has no promised content, so it is emptied before the reader fills it
    // again.
    batch.clear();
    hold.unlock();
    changed_.notify_all();
    return true;
}

void record_cursor::finish(std::optional<std::string> failure, long long bookings) {
    {
        const std::lock_guard<std::mutex> hold(m_);
        done_ = true;
        bookings_ = bookings;
        failure_ = std::move(failure);
    }
    changed_.notify_all();
}

bool record_cursor::fetch(rows& into, std::string_view cursor, int& size) {
    into = c_.exec("FETCH " + std::to_string(size) + " FROM " + std::string(cursor));
    // Successive fetches ask for 1000, 2000, 4000, 8000, 16000 and then 20000 rows.
    size = std::min(size * 2, most_fetched);
    return into.ok();
}

long long record_cursor::bookings() const {
    const std::lock_guard<std::mutex> hold(m_);
    return bookings_;
}

void record_cursor::read_all() {
    rows accounts;
    rows bookings;
    int accounts_fetched = first_fetch;
    int bookings_fetched = first_fetch;
    int b = 0;
    long long read = 0;
    bool bookings_left = true;
    std::size_t handed_at = first_batch;
    std::vector<account_record> batch;
    for (;;) {
        // A failed fetch drops the batch still being filled; what was queued earlier stays.
        if (!fetch(accounts, "accounts_in_order", accounts_fetched))
            return finish(unreadable(accounts), read);
        if (accounts.count() == 0) {
            if (!batch.empty() && !put(batch)) return finish(std::nullopt, read);
            return finish(std::nullopt, read);
        }
        for (int i = 0; i < accounts.count(); ++i) {
            account_record a{
                std::string(accounts.text(i, 0)), std::string(accounts.text(i, 1)), {}};
            // Both lists are in name order, so each account's bookings follow on from the last.
            while (bookings_left) {
                // The rows at hand are used up, perhaps in the middle of an account, so the loop
                // goes on with the same account after fetching. An empty fetch ends the bookings,
                // and later accounts send no more of them.
                if (b == bookings.count()) {
                    if (!fetch(bookings, "bookings_in_order", bookings_fetched))
                        return finish(unreadable(bookings), read);
                    b = 0;
                    bookings_left = bookings.count() > 0;
                    continue;
                }
                // This row is a later account's: b stays on it until that account comes up, and an
                // account without bookings keeps an empty list. This relies on every booking's
                // name being among the accounts.
                if (bookings.text(b, 0) != a.user) break;
                a.bookings.push_back(booking_at(bookings, b++, 1));
                ++read;
            }
            batch.push_back(std::move(a));
            if (batch.size() < handed_at) continue;
            if (!put(batch)) return finish(std::nullopt, read);
            // Batches grow from 64 accounts through 128 and 256 to 512.
            handed_at = std::min(handed_at * 2, batch_size);
        }
    }
}

namespace {

// COPY's text format: a field with its backslashes and line and field breaks escaped.
void put_text(std::string& out, std::string_view field) {
    for (const char ch : field) {
        switch (ch) {
            // A bare backslash would start an escape: a field of \N, for one, would be read as
            // null.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
        }
    }
}

// The fields must follow the column list of the COPY in insert_records, which matches them by
// position alone.
void put_booking(std::string& out, std::string_view user, const passenger& p) {
    append_number(out, p.PNR);
    out += '\t';
    put_text(out, user);
    for (const int n : {number_of(p.train), number_of(p.frto[0]), number_of(p.frto[1]),
                        number_of(p.cmpt), p.seatno}) {
        out += '\t';
        append_number(out, n);
    }
    out += '\t';
    put_text(out, std::string_view(&p.status, 1));
    out += '\n';
}

// About this much is sent at a time.
constexpr std::size_t chunk_size = 1 << 20;

copy_result refused(std::string why) {
    return {false, std::move(why)};
}

// The sequence is not rolled back with a refused copy, so it is set last, once all else
// holds. A counter that says every PNR has been issued leaves the sequence at its end.
rows set_counter(connection& c, long long next_pnr) {
    // With false as its last argument setval makes the next nextval return the number itself, so
    // 500 gives 500. With true the number counts as used, so a spent counter has nothing left to
    // give.
    const bool spent = next_pnr == pnr_exhausted;
    const std::string counter = std::to_string(spent ? pnr_exhausted - 1 : next_pnr);
    return c.exec("SELECT setval('pnr_seq', $1, $2)",
                  std::array<std::string_view, 2>{counter, spent ? "t" : "f"});
}

}  // namespace

copy_result insert_records(connection& c, const railway_records& records,
                           const copy_progress& progress) {
    const auto& all = records.accounts;
    std::size_t next = 0;
    const rows accounts =
        c.copy_in("COPY accounts (name, verifier) FROM STDIN", [&](std::string& chunk) {
            // The size is tested between accounts, so a chunk may run past the limit by one
            // account's rows. As next lives outside the callback, each call resumes where the last
            // one stopped.
            for (; next < all.size() && chunk.size() < chunk_size; ++next) {
                put_text(chunk, all[next].user);
                chunk += '\t';
                put_text(chunk, all[next].verifier);
                chunk += '\n';
            }
            return next < all.size();
        });
    if (!accounts.ok()) return refused("the accounts: " + accounts.message());
    next = 0;
    const int total = static_cast<int>(all.size());
    const rows bookings = c.copy_in(
        "COPY bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status)"
        " FROM STDIN",
        [&](std::string& chunk) {
            for (; next < all.size() && chunk.size() < chunk_size; ++next) {
                for (const passenger& p : all[next].bookings) put_booking(chunk, all[next].user, p);
                if (progress) progress(static_cast<int>(next) + 1, total);
            }
            return next < all.size();
        });
    if (!bookings.ok()) return refused("the bookings: " + bookings.message());
    // One grouped query for the two rules a copy of checked records could still break: the first
    // compartment with a free seat while someone waits for it, and the highest PNR in use.
    const rows kept = c.exec(with_catalogue(
        "SELECT f.train_no, f.cmpt, m.highest FROM (SELECT max(pnr) AS highest FROM bookings) m"
        " LEFT JOIN LATERAL (SELECT train_no, cmpt FROM bookings GROUP BY train_no, cmpt"
        " HAVING bool_or(status = 'w') AND count(*) FILTER (WHERE status = 'c') < {seats}"
        " ORDER BY 1, 2 LIMIT 1) f ON true"));
    // The left join keeps the one row of max(pnr) even when no compartment breaks the rule, so any
    // other count is a failure.
    if (!kept.ok() || kept.count() != 1) return refused("the bookings: " + kept.message());
    // A null train means that no compartment has a free seat while someone waits.
    if (const auto train_no = kept.integer(0, 0))
        return refused(rules::free_seat_while_waiting(
            static_cast<int>(*train_no), static_cast<int>(kept.integer(0, 1).value_or(0))));
    // The highest PNR is null when there are no bookings, and then any counter will do.
    if (const auto highest = kept.integer(0, 2);
        highest && !rules::pnr_below_counter(*highest, records.next_pnr))
        return refused(rules::pnr_not_below_counter(*highest, records.next_pnr));
    if (const rows s = set_counter(c, records.next_pnr); !s.ok())
        return refused("the PNR counter: " + s.message());
    return {true, {}};
}

}  // namespace railway::pg
