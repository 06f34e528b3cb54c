#include "store/ledger.hpp"

#include <algorithm>

#include "store/file_ops.hpp"
#include "store/passenger.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {

constexpr std::string_view account_suffix = ".txt";

void enter(ledger& l, std::string_view user, const passenger& p) {
    l.highest_pnr = std::max(l.highest_pnr, p.PNR);
    const auto train = train_index(p.train_no);
    if (!train || p.cmpt < 1 || p.cmpt > compartment_count) return;
    if (p.status == status_confirmed) {
        ++l.confirmed[*train][p.cmpt - 1];
        if (l.held.holders(*train, p.cmpt, p.seatno) > 0)
            l.double_seats.push_back(std::to_string(p.train_no) + ' ' + std::to_string(p.cmpt) +
                                     ' ' + std::to_string(p.seatno));
        l.held.hold(*train, p.cmpt, p.seatno);
    } else if (p.status == status_waiting) {
        l.waiting[*train].push_back({p.PNR, std::string(user), p.cmpt});
    }
}

}  // namespace

ledger scan_accounts(file_system& fs, const std::string& root) {
    ledger l;
    const auto names = fs.list(root);
    if (!names) return l;
    for (const std::string& name : *names) {
        const std::string_view file = name;
        if (!file.ends_with(account_suffix)) continue;
        const std::string_view user = file.substr(0, file.size() - account_suffix.size());
        if (!valid_user_name(user)) continue;
        const auto text = read_file(fs, root + '/' + name);
        if (!text) continue;
        ++l.accounts;
        for (const passenger& p : parse_account(*text).bookings) enter(l, user, p);
    }
    for (auto& list : l.waiting)
        std::sort(list.begin(), list.end(), [](const waiting_booking& a, const waiting_booking& b) {
            return a.PNR != b.PNR ? a.PNR < b.PNR : a.user < b.user;
        });
    return l;
}

}  // namespace railway
