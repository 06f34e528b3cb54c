#pragma once
// The changing state of one train: seats taken in its four compartments and its waiting list.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/compartment.hpp"
#include "store/short_name.hpp"

namespace railway {

struct waitlist {
    short_name p_user;
    long long PNR = 0;
    // The compartment the booking waits for, when known. Not stored in the file: learned from
    // the account files, it lets a promotion pass over entries that wait for another
    // compartment without reading their files.
    std::optional<compartment> cmpt{};

    // The entry is its passenger and PNR; the compartment only says where to look.
    bool operator==(const waitlist& o) const { return p_user == o.p_user && PNR == o.PNR; }
};

// Whether any entry of the list waits for the compartment.
[[nodiscard]] inline bool waits_for(std::span<const waitlist> wt, compartment c) {
    for (const waitlist& w : wt)
        if (w.cmpt == c) return true;
    return false;
}

struct train_state {
    // Seats taken in 1st AC, 2nd AC, 1st NON AC and 2nd NON AC: the noac1, noac2, nnac1 and
    // nnac2 of the file, in that order.
    std::array<int, compartment_count> taken{};
    // Longest waiting first; its length is the nw of the file.
    std::vector<waitlist> wt;

    [[nodiscard]] int& seats(compartment c) { return taken[slot_of(c)]; }
    [[nodiscard]] int seats(compartment c) const { return taken[slot_of(c)]; }
    [[nodiscard]] int nw() const { return static_cast<int>(wt.size()); }
    bool operator==(const train_state&) const = default;
};

// "%d %d %d %d %d\n" with the counters and nw, then "%s %lld\n" per waiting entry.
[[nodiscard]] std::string format_train_state(const train_state& t);

// True when the text is exactly format_train_state(t), found without making that text: a file
// that a start finds so needs neither parsing nor a rewrite.
[[nodiscard]] bool formats_as(std::string_view text, const train_state& t);

// The same of a text given in pieces as a file is read, so that a file of a long list is
// compared without being held whole: wherever the pieces are cut, the answer is the one
// formats_as gives of the whole text.
class train_text_match {
  public:
    explicit train_text_match(const train_state& t) : t_(t) {}
    // The next bytes of the text; false as soon as it cannot be the train's.
    bool take(std::string_view piece);
    // Once the last piece was taken: whether the whole text was format_train_state(t).
    [[nodiscard]] bool whole() const;

  private:
    // Whole lines, each ending in a line break.
    [[nodiscard]] bool take_lines(std::string_view lines);

    const train_state& t_;
    bool header_taken_ = false;
    // Entries of the list matched so far.
    std::size_t entries_taken_ = 0;
    bool same_ = true;
    // The start of a line that the last piece cut.
    std::string cut_;
};

struct parsed_train_state {
    train_state state;
    // Set when the file held something that could not be taken as it stood.
    bool damaged = false;
};
// Nothing when the header cannot be read or a counter is outside 0..60. Entries past the
// end of the text, or whose name is not a user name, are left out and mark the file damaged.
[[nodiscard]] std::optional<parsed_train_state> parse_train_state(std::string_view text);

[[nodiscard]] std::string format_pnr(long long pnr);
// Nothing unless the text is one number from the first PNR to the largest 64-bit value; the
// largest says that every PNR has been issued.
[[nodiscard]] std::optional<long long> parse_pnr(std::string_view text);

}  // namespace railway
