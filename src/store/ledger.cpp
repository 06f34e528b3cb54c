/*
 * Turns the account files into per-train counts and waiting lists. scan_accounts() lists the
 * directory, reads one file at a time and passes each booking it can parse to a visitor;
 * ledger_builder is such a visitor and adds the bookings up in one ledger. The caller runs the
 * scan first and finish() last, since the waiting lists stay in scan order until then.
 */
#include "store/ledger.hpp"

#include <algorithm>

#include "store/file_ops.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {
constexpr std::string_view account_suffix = ".txt";
}  // namespace

scan_outcome scan_accounts(file_system& fs, const std::string& root, record_visitor& visit) {
    const auto names = fs.list(root);
    if (!names) return {false, root, names.failure()};
    // One buffer and one path for every file: a directory may hold a hundred thousand.
    std::string text;
    std::string path = root + '/';
    const std::size_t dir_length = path.size();
    for (const std::string& name : *names) {
        const std::string_view file = name;
        if (!file.ends_with(account_suffix)) continue;
        const std::string_view user = file.substr(0, file.size() - account_suffix.size());
        if (!valid_user_name(user)) continue;
        // Cuts the path back to the directory part: with root "data", dir_length is 5, so
        // "data/ab.txt" becomes "data/" before the next name is added.
        path.resize(dir_length);
        path += name;
        const auto read = read_file_into(fs, path, text);
        // Gone since the listing: no account, nothing held.
        if (!read && read.failure().kind == io_error_kind::not_found) continue;
        if (!read) return {false, path, read.failure()};
        account_reader in(text);
        while (const auto p = in.next()) visit.booking(user, *p);
    }
    return {};
}

void ledger_builder::booking(std::string_view user, const passenger& p) {
    // Comes before the train and compartment checks, so a booking that is not counted below still
    // raises the highest PNR.
    l_.highest_pnr = std::max(l_.highest_pnr, p.PNR);
    const auto train = train_index(p.train_no);
    const auto cmpt = compartment_from_code(p.cmpt);
    if (!train || !cmpt) return;
    const int t = index_of(*train);
    if (p.status == status_confirmed) {
        ++l_.confirmed[t][slot_of(*cmpt)];
        // Asked before hold() adds this booking, so the first holder of a seat is not reported,
        // and a third adds a second entry.
        if (l_.held.holders(*train, *cmpt, p.seatno) > 0)
            l_.double_seats.push_back(std::to_string(p.train_no) + ' ' + std::to_string(p.cmpt) +
                                      ' ' + std::to_string(p.seatno));
        l_.held.hold(*train, *cmpt, p.seatno);
    } else if (p.status == status_waiting) {
        l_.waiting[t].push_back({p.PNR, std::string(user), *cmpt});
    }
}

ledger ledger_builder::finish() {
    const auto before = [](const waiting_booking& a, const waiting_booking& b) {
        // The user name breaks ties, so equal PNRs do not depend on the order of the directory
        // listing.
        return a.PNR != b.PNR ? a.PNR < b.PNR : a.user < b.user;
    };
    for (auto& list : l_.waiting)
        if (!std::is_sorted(list.begin(), list.end(), before))
            std::sort(list.begin(), list.end(), before);
    // Moves the ledger out, so the builder is spent after one call.
    return std::move(l_);
}

}  // namespace railway
