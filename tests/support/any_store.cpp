/*
 * Puts a text or database store behind one interface, and reads or damages its data without going
 * through it. The constructor prepares the database if one is needed and then opens the store
 * through restart, where make picks the class. The directory and database outlive each restart but
 * the store object does not, so a reference from get() must not be kept across one.
 */
#include "support/any_store.hpp"

#include "store/data_dir_layout.hpp"
#include "store/pg/pg_store.hpp"
#include "store/text_store.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {

std::string_view name_of(store_kind k) {
    return k == store_kind::text ? "text" : "database";
}

any_store::any_store(store_kind kind) : kind_(kind) {
    // Comes before restart, because make reads the connection string from db_, which stays null
    // for the text kind.
    if (kind_ == store_kind::database) db_ = std::make_unique<scratch_database>();
    opened_ = restart();
}

any_store::~any_store() {
    // The store's session goes before its database is dropped.
    store_.reset();
}

std::unique_ptr<reservation_store> any_store::make() {
    if (kind_ == store_kind::database) return std::make_unique<pg_store>(db_->conninfo());
    return std::make_unique<text_store>(fs_, dir_.data_root());
}

std::vector<std::string> any_store::desk_options() const {
    if (kind_ == store_kind::database) return {"--database", db_->conninfo()};
    return {};
}

std::map<std::string, std::string> any_store::contents() {
    if (kind_ == store_kind::text) return snapshot_tree(dir_.data_root());
    std::map<std::string, std::string> rows;
    // The prefixes keep keys of different tables apart, and whole rows as text show a change in
    // any column. The sequence needs is_called too: last_value is the same before and after its
    // first number is drawn.
    const pg::rows r = db_->sql(
        "SELECT 'booking ' || pnr, b::text FROM bookings b UNION ALL"
        " SELECT 'account ' || name, a::text FROM accounts a UNION ALL"
        " SELECT 'pnr_seq', last_value || ' ' || is_called FROM pnr_seq");
    for (int i = 0; i < r.count(); ++i) rows[std::string(r.text(i, 0))] = r.text(i, 1);
    return rows;
}

open_report any_store::restart() {
    store_.reset();
    store_ = make();
    return store_->open();
}

std::vector<std::string> any_store::check_as_operator() {
    store_.reset();
    // The check runs on a temporary store that is never opened. store_ is left null, so get() must
    // wait for a restart.
    return make()->check_invariants();
}

void any_store::remove_behind_the_store(std::string_view user, long long pnr) {
    if (kind_ == store_kind::database) {
        db_->sql("DELETE FROM bookings WHERE pnr = $1 AND user_name = $2",
                 {std::to_string(pnr), user});
        return;
    }
    const std::filesystem::path file = data_dir_layout(dir_.data_root()).account_path(user);
    std::string text = read_text(file);
    // The newline and the space make the PNR match as a whole first field, so 100 is not found
    // inside 1000.
    const std::string line = "\n" + std::to_string(pnr) + " ";
    const std::size_t at = text.find(line);
    if (at == std::string::npos) throw std::runtime_error("no booking " + std::to_string(pnr));
    // Takes the newline before the booking and leaves the one after it: "a\n7 x\nb" becomes
    // "a\nb".
    text.erase(at, text.find('\n', at + 1) - at);
    write_text(file, text);
    opened_ = restart();
}

}  // namespace railway::testing
