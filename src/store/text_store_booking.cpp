// Taking a seat or a waiting-list place, and giving one back: the changes to the account files
// and to the state in memory, in an order that a stop at any instant cannot make unsafe. The
// train files and the counter follow at Exit; after any other end the next start rebuilds
// them from the account files.
#include <algorithm>

#include "store/account_format.hpp"
#include "store/file_ops.hpp"
#include "store/text_store.hpp"

namespace railway {

bool text_store::someone_waits(train_id t, compartment c) const {
    return waiting_for_[index_of(t)][slot_of(c)] > 0;
}

void text_store::add_waiting(train_id t, waitlist entry) {
    if (entry.cmpt) ++waiting_for_[index_of(t)][slot_of(*entry.cmpt)];
    state_of(t).wt.push_back(std::move(entry));
}

void text_store::drop_waiting(train_id t, std::vector<waitlist>::iterator entry) {
    if (entry->cmpt) --waiting_for_[index_of(t)][slot_of(*entry->cmpt)];
    state_of(t).wt.erase(entry);
}

io_result<bool> text_store::compartment_full(train_id t, compartment c) {
    if (state_of(t).seats(c) >= compartment_seats) return true;
    // A seat owed to a waiting passenger is not free for a newcomer; an entry that the
    // promotion passes over (its account gone) is owed nothing and holds no seat back.
    if (!someone_waits(t, c)) return false;
    const served s = first_served(t, c);
    return s.unsure || s.entry != state_of(t).wt.end();
}

booking_result text_store::book(const booking_request& r) {
    booking_result out;
    passenger& p = out.p;
    p = booking_record(0, r.train, r.cmpt, {r.origin, r.dest}, 0, 0);
    const auto operation = hold_operation();
    if (!operation || !settled() || !may_write()) return out;
    // A seat left free for someone who waits (a promotion that could not be written) is
    // theirs: offer each again before a newcomer is placed behind them. The train's file is
    // written with the booking below; should the booking fail, the record already holds the
    // promotions, and the next write of the train or the next start brings the file along.
    promotion owed = offer_free_seat(r.train, r.cmpt);
    while (owed == promotion::promoted) owed = offer_free_seat(r.train, r.cmpt);
    train_state& t = state_of(r.train);
    const bool free = owed != promotion::failed && t.seats(r.cmpt) < compartment_seats;
    if (!free && !r.may_wait) {
        out.status = op_status::full;
        return out;
    }
    if (cPNR_ == pnr_exhausted) {
        out.status = op_status::no_pnr_left;
        return out;
    }
    const int seat = free ? held_.lowest_free(r.train, r.cmpt) : 0;
    p.status = seat != 0 ? status_confirmed : status_waiting;
    p.seatno = seat;

    // The passenger's file is read first, to refuse a booking that would take it past what a
    // start reads before a PNR is spent: a file the start cannot read stops every desk. The PNR
    // is the one issue_pnr gives next.
    p.PNR = cPNR_;
    appendable_file file(fs_, root_dir(), data_dir_layout::account_below(r.user));
    read_buffer buffer;
    const auto text = file.read(buffer);
    // An account file with a second name is not written: its bookings would count twice.
    if (!text || !has_one_name(fs_, root_dir(), {}, buffer.file())) return out;
    const std::optional<account> rewritten = whole_unless_appendable(file, *text, p);
    const std::size_t size =
        rewritten ? largest_size(*rewritten) : text->size() + booking_line(p).size();
    if (size > max_file_size) {
        out.status = op_status::account_full;
        return out;
    }
    // The PNR is spent once issued, whatever becomes of the booking.
    if (!issue_pnr()) return out;
    const append_result written =
        rewritten ? (write_account(r.user, *rewritten) ? append_result::appended
                                                       : append_result::unchanged)
                  : file.append(booking_line(p));
    if (written == append_result::unsure) unsure_ = true;
    if (written != append_result::appended) {
        if (unsure_) out.status = op_status::unsure;
        return out;
    }
    if (p.status == status_confirmed) {
        ++t.seats(r.cmpt);
        held_.hold(r.train, r.cmpt, p.seatno);
    } else {
        add_waiting(r.train, {std::string(r.user), p.PNR, r.cmpt});
    }
    train_dirty_[index_of(r.train)] = true;
    out.status = op_status::done;
    return out;
}

// A file that ends in a whole record (or in the verifier alone), as the desk leaves every file
// it writes, takes the booking's line at its end: one write and one flush. Any other (one that
// ends in a line that is no booking, say) is rewritten whole, the booking last and every line
// kept where it stood, but for the start of a line that a stop cut short as it was appended:
// that goes, as the start takes it away, rather than stand before the booking for good.
std::optional<account> text_store::whole_unless_appendable(const appendable_file& file,
                                                           std::string_view text,
                                                           const passenger& p) {
    account_reader in(text);
    std::string_view whole = text;
    while (const auto line = in.next_line())
        if (line->torn) whole = in.before_line();
    if (file.writable() && !in.token().empty() && in.rest().empty()) return std::nullopt;
    account a = parse_account(whole);
    a.bookings.push_back(p);
    return a;
}

cancel_result text_store::cancel(std::string_view user, const passenger& listed) {
    cancel_result out;
    const auto operation = hold_operation();
    if (!operation || !settled() || !may_write()) return out;
    auto a = read_account(user);
    if (!a) return out;
    const auto it = std::find(a->bookings.begin(), a->bookings.end(), listed);
    if (it == a->bookings.end()) return out;
    const passenger p = *it;
    out.cancelled = p;
    erase_booking(*a, static_cast<std::size_t>(it - a->bookings.begin()));

    // The order of the writes: the canceller's account first, then the promoted passenger's.
    // Stopped after the first, the seat is free and the waiting passenger still waits, which
    // the next start puts right; after the second, the seat has passed over. Neither leaves a
    // seat held twice or a booking in two states.
    if (!write_account(user, *a)) {
        if (unsure_) out.status = op_status::unsure;
        return out;
    }
    out.status = op_status::done;
    const auto at = compartment_booked(p);
    // A record of no known train or compartment changes no train.
    if (!at) return out;
    const auto [train, cmpt] = *at;
    train_state& t = state_of(train);
    if (p.status == status_confirmed) {
        if (t.seats(cmpt) > 0) --t.seats(cmpt);
        held_.release(train, cmpt, p.seatno);
        if (offer_free_seat(train, cmpt) == promotion::failed)
            out.status = op_status::done_promotion_pending;
    } else if (p.status == status_waiting) {
        const auto entry = std::find_if(t.wt.begin(), t.wt.end(),
                                        [&](const waitlist& w) { return w.PNR == p.PNR; });
        if (entry != t.wt.end()) drop_waiting(train, entry);
    }
    train_dirty_[index_of(train)] = true;
    return out;
}

text_store::promotion text_store::offer_free_seat(train_id t, compartment c) {
    if (state_of(t).seats(c) >= compartment_seats || !someone_waits(t, c))
        return promotion::nobody_waiting;
    const int seat = held_.lowest_free(t, c);
    if (seat == 0) return promotion::nobody_waiting;
    return promote(t, c, seat);
}

text_store::served text_store::first_served(train_id t, compartment c) {
    train_state& state = state_of(t);
    for (auto entry = state.wt.begin(); entry != state.wt.end(); ++entry) {
        if (entry->cmpt != c) continue;
        auto a = read_account(entry->p_user);
        // A file that cannot be read now is no reason to pass its passenger over.
        if (!a && !a.absent()) return {entry, {}, 0, true};
        if (!a) continue;
        const auto q =
            std::find_if(a->bookings.begin(), a->bookings.end(), [&](const passenger& b) {
                return b.PNR == entry->PNR && b.status == status_waiting && b.cmpt.id() == c;
            });
        // An entry whose booking has gone keeps its place until the next start drops it.
        if (q == a->bookings.end()) continue;
        const auto booking = static_cast<std::size_t>(q - a->bookings.begin());
        return {entry, std::move(*a), booking, false};
    }
    return {state.wt.end(), {}, 0, false};
}

text_store::promotion text_store::promote(train_id t, compartment c, int seat) {
    train_state& state = state_of(t);
    served s = first_served(t, c);
    if (s.unsure) return promotion::failed;
    if (s.entry == state.wt.end()) return promotion::nobody_waiting;
    passenger& q = s.a.bookings[s.booking];
    q.status = status_confirmed;
    q.seatno = seat;
    if (!write_account(s.entry->p_user, s.a)) return promotion::failed;
    drop_waiting(t, s.entry);
    ++state.seats(c);
    held_.hold(t, c, seat);
    // Until the caller writes the train's file, Exit must.
    train_dirty_[index_of(t)] = true;
    return promotion::promoted;
}

}  // namespace railway
