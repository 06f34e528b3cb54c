/*
 * Turns the problems the store's checker finds into a reply for the command line, or names the
 * store when there are none.
 */
#include "cli/check.hpp"

namespace railway {

early_reply check_reply(reservation_store& store) {
    early_reply reply;
    const auto problems = store.check_invariants();
    for (const std::string& p : problems) reply.out += p + '\n';
    if (problems.empty()) {
        reply.out = "No problem found in \"";
        reply.out += store.where();
        reply.out += "\".\n";
    }
    reply.status = problems.empty() ? 0 : 1;
    return reply;
}

}  // namespace railway
