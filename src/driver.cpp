#include "driver.hpp"

#include "accounts/account_screens.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "shell/home.hpp"

namespace railway {

namespace {

void show_start(console& con, const open_report& report) {
    con.clear();
    for (const std::string& note : report.notes) con.write("NOTE : " + note + "\n");
    if (report.outcome == open_outcome::first_run) con.write("Directory created\n");
    con.list_directory();
    if (report.notes.empty()) return;
    // The notes stay until the user has read them. Input that ends here ends the desk at the
    // home screen's first read, as Exit does.
    con.write("\n\t\tPress any key to continue......");
    try {
        (void)con.read_key();
    } catch (const end_of_input&) {
    }
}

void shutdown(desk& d) {
    const bool saved = d.store.save_at_exit().ok();
    d.con.clear();
    d.con.write("\n\t\t\t THANK YOU FOR\t");
    if (!saved) d.con.write("\n\t\tWARNING : The train state could not be saved.\n");
}

// One screen runs to its end and names the next; the loop in run_desk keeps the call depth
// the same however long the desk runs.
next_screen run_screen(desk& d, const brand& b, const next_screen& s) {
    if (s.id == screen::startup) return startup(d.con, b);
    if (s.id == screen::login) return login(d);
    if (s.id == screen::signup) return signup(d);
    if (!s.user) return {screen::startup, std::nullopt};
    const current_user& u = *s.user;
    switch (s.id) {
        case screen::mainmenu:
            return mainmenu(d.con, u);
        case screen::newbooking:
            return newbooking(d, u);
        case screen::cancelbooking:
            return cancelbooking(d, u);
        case screen::check_upcoming:
            return check_upcoming(d, u);
        case screen::check_waitlist:
            return check_waitlist(d, u);
        default:
            return {screen::startup, std::nullopt};
    }
}

}  // namespace

int run_desk(console& con, reservation_store& store, const brand& b, const desk_options& opt) {
    const open_report report = store.open();
    if (report.outcome == open_outcome::locked_by_other) {
        con.report("Another desk is using \"" + opt.data_dir + "\"; only one may run at a time.");
        return 1;
    }
    if (report.outcome == open_outcome::refused) {
        con.report(report.refusal);
        return 1;
    }
    desk d{con, store, opt.cost};
    show_start(con, report);
    run_screens(d, b);
    if (const auto why = store.ended_by()) {
        con.report(*why);
        return 1;
    }
    return 0;
}

void run_screens(desk& d, const brand& b) {
    try {
        // A store that can take no more writes ends the run after the screen that found out.
        for (next_screen s{screen::startup, std::nullopt};
             s.id != screen::shutdown && !d.store.ended_by();)
            s = run_screen(d, b, s);
    } catch (const end_of_input&) {
        // Input has ended: nobody is left to choose Exit, so the desk ends as Exit does.
    }
    // Nothing to save and nothing to thank for: the driver says why in one line.
    if (!d.store.ended_by()) shutdown(d);
}

}  // namespace railway
