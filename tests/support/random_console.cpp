/*
 * Plays a user who walks the program's screens by chance. What the program writes is searched for
 * known phrases, which set the current prompt and update what the walk knows of accounts and
 * listed bookings. Each read then counts a step, runs the caller's check and draws an answer to
 * suit that prompt, now and then a senseless one. A password is drawn whole when its prompt
 * appears and queued, to be given key by key. Once the steps are used up, the next read throws
 * end_of_input.
 */
#include "support/random_console.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "catalogue/catalogue.hpp"

namespace railway::testing {

namespace {

// Never signed up: logging in with it meets the missing account.
constexpr std::string_view ghost_user = "ghost0000";
// Stands for "any key at all" among the weighted answers.
constexpr int any = -1;

}  // namespace

random_console::random_console(std::uint32_t seed, long steps, walk_habits habits,
                               std::function<void()> check)
    : rng_(seed), steps_(steps), habits_(std::move(habits)), check_(std::move(check)) {}

int random_console::seen(std::string_view title) const {
    const auto at = std::find(walk_titles.begin(), walk_titles.end(), title);
    // seen_ runs parallel to walk_titles, so a title's place there is its index here; a title not
    // in the list counts as 0.
    return at == walk_titles.end() ? 0 : seen_[static_cast<std::size_t>(at - walk_titles.begin())];
}

void random_console::write(std::string_view text) {
    for (std::size_t i = 0; i < walk_titles.size(); ++i)
        if (text.find(walk_titles[i]) != std::string_view::npos) ++seen_[i];
    note_prompt(text);
}

void random_console::note_prompt(std::string_view text) {
    // The first phrase found decides, so the order counts when a text holds several. A text with
    // none of them leaves the prompt as it was, and other output may follow a prompt.
    static constexpr std::pair<std::string_view, prompt> prompts[] = {
        {"Press any to continue", prompt::banner},
        {"CHOOSE YOUR OPTION", prompt::home},
        {"USERNAME : ", prompt::user_name},
        {"CONFIRM USERNAME & PASSWORD?", prompt::confirm_account},
        {"CHOOSE WHAT TO DO", prompt::main_menu},
        {"3. Back to Menu", prompt::booking_menu},
        {"Choose Where you wish to travel from.", prompt::origin},
        {"Choose Destination.", prompt::destination},
        {"PRESS Y TO VIEW TRAINS", prompt::no_trains},
        {"CHOOSE WHICH TRAIN TO BOOK", prompt::found_trains},
        {"PRESS Y TO CONFIRM BOOKING", prompt::confirm_booking},
        {"CHOOSE TRAIN : ", prompt::train_number},
        {"PRESS 1 TO VIEW ROUTE. 0 TO BOOK.", prompt::route_or_book},
        {"PRESS 1 TO BOOK. 0 TO GO BACK.", prompt::route_view},
        {"CHOOSE COMPARTMENT", prompt::compartment},
        {"PREFERRED COMPARTMENT NOT AVAILABLE", prompt::full_compartment},
        {"ENTER THE BOOKING THAT NEEDS TO BE CANCELLED", prompt::booking_number},
        {"PRESS Y TO CONFIRM. ANY OTHER", prompt::confirm_cancel},
        {"PRESS ANY KEY TO RETURN.", prompt::any_key},
    };
    // Both flags are settled before learn_account(), which reads signing_up_ to judge a password
    // prompt. A text holding both words counts as a login, as that test comes second.
    if (text.find("SIGN UP") != std::string_view::npos) signing_up_ = true;
    if (text.find("LOGIN") != std::string_view::npos) signing_up_ = false;
    // The reset comes before the count, so a text that holds both the heading and a booking leaves
    // 1. line_for() draws booking numbers from this count.
    if (text.find("CANCEL BOOKING") != std::string_view::npos) listed_bookings_ = 0;
    if (text.find("PNR         : ") != std::string_view::npos) ++listed_bookings_;
    learn_account(text);
    if (text.find("PASSWORD : ") != std::string_view::npos) {
        // Returns before the table, where a match would clear the keys just queued. Should the
        // program read more keys than were queued, the unknown prompt gives random ones.
        prompt_ = prompt::unknown;
        type_password();
        return;
    }
    for (const auto& [pattern, p] : prompts) {
        if (text.find(pattern) == std::string_view::npos) continue;
        prompt_ = p;
        // Keys decided for an earlier prompt (a password cut short) are not typed here.
        typed_.clear();
        return;
    }
}

void random_console::step() {
    // With 3 steps, the check runs before each of three answers and the fourth read throws without
    // a check. Each check thus sees what the answer before it left behind.
    if (taken_ == steps_) throw end_of_input{};
    ++taken_;
    check_();
}

int random_console::read_key() {
    step();
    if (!typed_.empty()) {
        const int key = typed_.front();
        typed_.pop_front();
        return key;
    }
    return key_for(prompt_);
}

std::string random_console::read_line() {
    step();
    return line_for(prompt_);
}

namespace {

// One of the answers, by weight; `any` stands for a key drawn from every kind of key.
int weighted(std::mt19937& rng, std::initializer_list<std::pair<int, int>> answers) {
    std::vector<int> weights;
    for (const auto& a : answers) weights.push_back(a.second);
    // Weights need not add up to 100: a key's chance is its weight over the sum. Those of the main
    // menu make 88, so '1' with 30 comes about 34 times in 100.
    std::discrete_distribution<std::size_t> which(weights.begin(), weights.end());
    return (answers.begin() + which(rng))->first;
}

}  // namespace

int random_console::random_key() {
    // Of ten equal draws three give a digit, one a letter for yes or no, one each Enter, Backspace
    // and Escape, and the last three whatever byte comes.
    switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            return '0' + pick(0, 9);
        case 3:
            return "yYn"[pick(0, 2)];
        case 4:
            return key_enter;
        case 5:
            return key_backspace;
        case 6:
            return key_escape;
        default:
            return pick(0, 255);
    }
}

int random_console::key_for(prompt p) {
    // A few keys ignore the prompt altogether. For the rest, a prompt without a case below keeps
    // `any`, which becomes a random key at the end.
    if (chance(0.03)) return random_key();
    int key = any;
    switch (p) {
        case prompt::home:
            key = weighted(rng_, {{'1', 55}, {'2', 30}, {'3', 4}, {any, 11}});
            break;
        case prompt::main_menu:
            key = weighted(rng_, {{'1', 30}, {'2', 24}, {'3', 10}, {'4', 10}, {'5', 6}, {any, 8}});
            break;
        case prompt::booking_menu:
            key = weighted(rng_, {{'1', 45}, {'2', 40}, {'3', 5}, {any, 10}});
            break;
        case prompt::found_trains:
            key = weighted(rng_, {{'1', 60}, {'2', 15}, {'3', 10}, {any, 15}});
            break;
        case prompt::route_or_book:
            key = weighted(rng_, {{'0', 50}, {'1', 35}, {any, 15}});
            break;
        case prompt::route_view:
            key = weighted(rng_, {{'1', 50}, {'0', 35}, {any, 15}});
            break;
        case prompt::compartment:
            // Coming back to one compartment fills it sooner than even draws would. The favourite
            // must be a single digit, as it is added to '0'.
            if (chance(0.4)) return '0' + habits_.favourite_cmpt;
            key = weighted(rng_, {{'1', 23}, {'2', 23}, {'3', 23}, {'4', 23}, {any, 8}});
            break;
        case prompt::full_compartment:
            key = weighted(rng_, {{'y', 30}, {any, 70}});
            break;
        case prompt::no_trains:
            key = weighted(rng_, {{'y', 40}, {'Y', 20}, {any, 40}});
            break;
        case prompt::confirm_account:
            // Set by user_name() when it had to give a stand-by name, which should not become an
            // account.
            if (decline_confirmation_) return 'n';
            [[fallthrough]];
        case prompt::confirm_booking:
        case prompt::confirm_cancel:
            key = weighted(rng_, {{'y', 45}, {'Y', 35}, {any, 20}});
            break;
        default:
            break;
    }
    return key == any ? random_key() : key;
}

std::string random_console::garbage_line() {
    std::string line(static_cast<std::size_t>(pick(0, 24)), ' ');
    // Line breaks become blanks below, so that even raw bytes stay one line; a length of 0 gives
    // an empty one.
    const bool printable = chance(0.7);
    for (char& c : line) {
        int b = printable ? pick(32, 126) : pick(1, 255);
        if (b == '\n' || b == '\r') b = ' ';
        c = static_cast<char>(b);
    }
    return line;
}

namespace {

// A number line a prompt must refuse, whatever its range: out of range, signed, not a
// number, empty, or with more on the line.
std::string bad_number(std::mt19937& rng, int high) {
    // high is the largest number the prompt takes: with 5, the first two answers are 0 and 6, one
    // step beyond either end.
    const std::string answers[] = {
        "0", std::to_string(high + 1), "-1", "abc", "", "   ", "99999999999", "3 4", "x7", "1e3"};
    std::uniform_int_distribution<std::size_t> which(0, std::size(answers) - 1);
    return answers[which(rng)];
}

// A number with a plus sign, which the number prompts take as a number.
std::string with_plus(int n) {
    std::string text = std::to_string(n);
    text.insert(text.begin(), '+');
    return text;
}

}  // namespace

// A name of the pool whose account exists (or not), as far as the screens have told.
std::string random_console::pool_user(bool existing) {
    // A name not yet in exists_ fits both ways: the walk tries it and learns from the screen's
    // answer. The result is empty when no name fits, and user_name() then finds another.
    std::vector<std::string_view> fits;
    for (const std::string& name : habits_.users) {
        const auto known = exists_.find(name);
        if (known == exists_.end() || known->second == existing) fits.push_back(name);
    }
    if (fits.empty()) return {};
    return std::string(fits[static_cast<std::size_t>(pick(0, static_cast<int>(fits.size()) - 1))]);
}

std::string random_console::user_name() {
    const std::string invalid[] = {"bob",     "al ice1",       std::string(17, 'z'),
                                   "dave_01", "caf\xc3\xa9s1", std::string(300, 'q'),
                                   ""};
    // Of 100 draws, 8 give an invalid name, 7 one that is wrong for the screen, and 85 one that
    // should pass. last_name_ keeps the name given, as learn_account() files the outcome under it;
    // after an invalid name it is empty, so nothing is learnt.
    const int kind = pick(0, 99);
    decline_confirmation_ = false;
    if (kind < 8) {
        last_name_.clear();
        return invalid[pick(0, static_cast<int>(std::size(invalid)) - 1)];
    }
    if (kind < 15) {
        // A login with a name nobody has, or a sign-up with one somebody has.
        last_name_ = signing_up_ ? pool_user(true) : std::string(ghost_user);
        // Only a sign-up comes here, when each name of the pool is known to have no account.
        if (last_name_.empty()) last_name_ = habits_.users.front();
    } else {
        last_name_ = pool_user(!signing_up_);
    }
    // No name of the pool fits: at sign-up all have accounts, at login none has. The stand-by is a
    // made-up name or always_there, and key_for() then answers the confirmation with n, but for
    // its rare random key.
    if (last_name_.empty()) {
        last_name_ = signing_up_ ? "walker" + std::to_string(pick(100, 999)) : habits_.always_there;
        decline_confirmation_ = true;
    }
    // Blanks before a name are skipped.
    return chance(0.1) ? "  " + last_name_ : last_name_;
}

// The account warnings and outcomes, for the names typed.
void random_console::learn_account(std::string_view text) {
    // Empty after an invalid name, so there is no account to learn about.
    if (last_name_.empty()) return;
    if (text.find("Username does not exists") != std::string_view::npos)
        exists_[last_name_] = false;
    if (text.find("Username already exists") != std::string_view::npos) exists_[last_name_] = true;
    if (text.find("SIGNING UP") != std::string_view::npos) exists_[last_name_] = true;
    // Only a name that passed its screen's test is asked for a password.
    if (text.find("PASSWORD : ") != std::string_view::npos) exists_[last_name_] = !signing_up_;
}

void random_console::type_password() {
    typed_.clear();
    std::string password;
    // Of 100 draws, 84 take a password of the habits, 12 one that is seven or seventeen characters
    // long or holds a blank, and 4 the last case.
    const int kind = pick(0, 99);
    if (kind < 84) {
        // The first password is the usual one, so that logins mostly succeed.
        const int last = static_cast<int>(habits_.passwords.size()) - 1;
        password = habits_.passwords[static_cast<std::size_t>(chance(0.7) ? 0 : pick(0, last))];
    } else if (kind < 88) {
        password = "short12";
    } else if (kind < 92) {
        password = "seventeen17chars!";
    } else if (kind < 96) {
        password = "pass word1";
    } else {
        // Fits the rules, so at sign-up it would lock the name out of the walk.
        password = signing_up_ ? "short" : "notmypass9";
    }
    const bool slip = chance(0.15);
    const std::size_t slip_at =
        static_cast<std::size_t>(pick(0, static_cast<int>(password.size())));
    // Runs one place past the last character, so a slip can also come just before Enter: with 8
    // characters, slip_at is 0 to 8.
    for (std::size_t i = 0; i <= password.size(); ++i) {
        // A wrong key taken back with Backspace leaves the password as it was.
        if (slip && i == slip_at) {
            typed_.push_back('#');
            typed_.push_back(key_backspace);
        }
        if (i < password.size()) typed_.push_back(static_cast<unsigned char>(password[i]));
    }
    if (chance(0.05)) typed_.push_front(key_backspace);  // nothing typed yet: it does nothing
    typed_.push_back(key_enter);
}

int random_console::station_pair() {
    const int train = chance(0.35) ? habits_.favourite_train : pick(0, train_count - 1);
    const auto& rt = trains[static_cast<std::size_t>(train)].rt;
    // The origin is never the last stop, and the destination comes after it on the same route, so
    // a train does run between them. With 5 stops, from is 0 to 3, and after 3 only stop 4 is
    // left. A route needs at least two stops for this. The destination is kept for the next
    // prompt, and both become numbers that count from 1.
    const int from = pick(0, static_cast<int>(rt.size()) - 2);
    const int to = pick(from + 1, static_cast<int>(rt.size()) - 1);
    planned_destination_ = rt[static_cast<std::size_t>(to)].data + 1;
    return rt[static_cast<std::size_t>(from)].data + 1;
}

std::string random_console::line_for(prompt p) {
    if (chance(0.03)) return garbage_line();
    switch (p) {
        case prompt::user_name:
            return user_name();
        case prompt::origin:
            if (chance(0.8)) return std::to_string(station_pair());
            return chance(0.5) ? std::to_string(pick(1, station_count))
                               : bad_number(rng_, station_count);
        case prompt::destination:
            // The plan comes from the last station_pair() and stays after use, so a repeated
            // question mostly gets the same station.
            if (chance(0.85) && planned_destination_ > 0)
                return std::to_string(planned_destination_);
            return chance(0.5) ? std::to_string(pick(1, station_count))
                               : bad_number(rng_, station_count);
        case prompt::train_number:
            // The favourite is an index from 0, while the numbers typed count from 1.
            if (chance(0.35)) return std::to_string(habits_.favourite_train + 1);
            if (chance(0.8)) return std::to_string(pick(1, train_count));
            // What is left here is 0.65 * 0.2, or 13 of 100 draws; a fifth of those, 2.6, have a
            // plus sign.
            return chance(0.2) ? with_plus(pick(1, train_count)) : bad_number(rng_, train_count);
        case prompt::booking_number:
            // With nothing listed no number is right, so a bad one is given; its high + 1 is then
            // 1, already beyond the empty list.
            if (listed_bookings_ > 0 && chance(0.85))
                return std::to_string(pick(1, listed_bookings_)) + (chance(0.1) ? " and more" : "");
            return bad_number(rng_, listed_bookings_);
        default:
            return garbage_line();
    }
}

}  // namespace railway::testing
