// The text store's bulk pair: the whole record read at once for a copy into another store, and
// a new directory written at once from another store's records.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>

#include "store/file_ops.hpp"
#include "store/invariants.hpp"
#include "store/rule_book.hpp"
#include "store/stale_partials.hpp"
#include "store/text_store.hpp"

namespace railway {

namespace {

// Every account as the check reads it, so that the record is read once. A line that holds no
// booking is the check's to name: a directory that has one is refused before these are used.
class record_collector final : public record_visitor {
  public:
    void account(std::string_view user, std::string_view token) override {
        records_.accounts.push_back({std::string(user), std::string(token), {}});
    }
    void booking(std::string_view /*user*/, const passenger& p) override {
        records_.accounts.back().bookings.push_back(p);
    }
    void unreadable(std::string_view /*user*/, std::string_view /*line*/) override {}
    void torn(std::string_view /*user*/, std::string_view /*whole*/) override {}
    [[nodiscard]] std::unique_ptr<record_visitor> another() const override {
        return std::make_unique<record_collector>();
    }
    // The accounts of a later run of files after this one's, as one collector would have them.
    void join(record_visitor& later) override {
        auto& from = static_cast<record_collector&>(later).records_.accounts;
        records_.accounts.insert(records_.accounts.end(), std::make_move_iterator(from.begin()),
                                 std::make_move_iterator(from.end()));
        from.clear();
    }

    [[nodiscard]] railway_records take() {
        std::sort(records_.accounts.begin(), records_.accounts.end(),
                  [](const account_record& a, const account_record& b) { return a.user < b.user; });
        return std::move(records_);
    }

  private:
    railway_records records_;
};

records_result refused(std::string line) {
    return {std::nullopt, std::move(line)};
}

}  // namespace

records_result text_store::read_records() {
    auto lock = data_dir_lock::take(fs_, layout_.root());
    if (!lock)
        return refused(lock.failure().error == EWOULDBLOCK
                           ? "a desk is using " + layout_.root() + "; end it first."
                           : layout_.root() + " cannot be opened: " + describe(lock.failure()) +
                                 ".");
    lock_.emplace(std::move(*lock));
    record_collector collected;
    const checked_record checked =
        check_record(fs_, root_dir(), check_scope::everything, nullptr, &collected);
    if (const std::size_t n = checked.problems.size(); n > 0)
        return refused("the check finds " +
                       (n == 1 ? std::string("a problem") : std::to_string(n) + " problems") +
                       " in " + layout_.root() + ", the first: " + checked.problems.front() +
                       " Start a desk on the directory once to repair it.");
    // Read and found above every PNR in use by the check.
    const auto pnr_text = read_file(fs_, root_dir(), data_dir_layout::pnr_below());
    const auto pnr = pnr_text ? parse_pnr(*pnr_text) : std::nullopt;
    if (!pnr) return refused(rules::counter_unreadable());
    railway_records records = collected.take();
    records.next_pnr = *pnr;
    return {std::move(records), {}};
}

std::optional<std::string> text_store::fresh_refusal() {
    const std::string parent_path = layout_.parent();
    const unique_file parent(fs_, fs_.open_root(parent_path));
    if (!parent.valid())
        return layout_.root() + " could not be made: " + describe(parent.failure()) + ".";
    // Not followed if it is a link: nothing at all may be there.
    const unique_file there(fs_, fs_.open({parent.get(), parent_path}, layout_.name_in_parent(),
                                          O_RDONLY | O_NONBLOCK, 0));
    if (!there.valid() && there.failure().kind == io_error_kind::not_found) return std::nullopt;
    return layout_.root() + " exists; a new directory is made only where nothing is.";
}

namespace {

// What was written under the partial name in the held parent, taken away again unless it was
// published: files first, then the directories, innermost first. Paths are beneath the
// partial directory; "" is that directory itself. Each directory made is held open, and its
// files are made beneath that descriptor: no name on the way is looked up again per file.
class staging {
  public:
    staging(file_system& fs, const held_dir& parent, std::string name)
        : fs_(fs), parent_(parent), name_(std::move(name)) {}
    staging(const staging&) = delete;
    staging& operator=(const staging&) = delete;
    ~staging() {
        if (published_) return;
        for (auto f = files_.rbegin(); f != files_.rend(); ++f) (void)fs_.remove(parent_, *f);
        for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d)
            (void)fs_.remove_dir(parent_, d->in_parent);
    }

    [[nodiscard]] const std::string& name() const { return name_; }
    // Not flushed: the flush of everything at the end makes the names durable too.
    [[nodiscard]] io_result<void> make_dir(std::string_view below) {
        std::string path = in_parent(below);
        if (const io_result<void> made = fs_.mkdir(parent_, path); !made) return made;
        // Not followed if something put a link there meanwhile.
        unique_file held(fs_, fs_.open(parent_, path, O_RDONLY | O_DIRECTORY, 0));
        const io_result<void> opened =
            held.valid() ? io_result<void>{} : io_result<void>{held.failure()};
        const held_dir at{held.get(), path_of(path)};
        dirs_.push_back({std::string(below), std::move(path), std::move(held), at, {}});
        return opened;
    }
    [[nodiscard]] io_result<void> write(std::string_view below, std::string_view content) {
        const std::size_t slash = below.find_last_of('/');
        const std::string_view dir = slash == std::string_view::npos ? "" : below.substr(0, slash);
        const std::string_view file = below.substr(slash == std::string_view::npos ? 0 : slash + 1);
        made_dir* d = held(dir);
        if (!d) return io_error(ENOENT);
        const io_result<void> written =
            write_unflushed_file(fs_, d->at, file, content, d->files_made);
        if (written) files_.push_back(in_parent(below));
        return written;
    }
    // Everything written made durable with one flush of the file system that holds it.
    [[nodiscard]] io_result<void> flush() { return fs_.sync_all(parent_.fd); }
    void published() { published_ = true; }

  private:
    struct made_dir {
        std::string below;
        std::string in_parent;
        unique_file file;
        held_dir at;
        made_mode files_made = made_mode::unknown;
    };

    [[nodiscard]] std::string in_parent(std::string_view below) const {
        return below.empty() ? name_ : name_ + '/' + std::string(below);
    }
    [[nodiscard]] std::string path_of(std::string_view in_parent) const {
        std::string path = parent_.path;
        if (!path.ends_with('/')) path += '/';
        path += in_parent;
        return path;
    }
    [[nodiscard]] made_dir* held(std::string_view below) {
        for (made_dir& d : dirs_)
            if (d.below == below && d.file.valid()) return &d;
        return nullptr;
    }

    file_system& fs_;
    const held_dir& parent_;
    std::string name_;
    std::vector<std::string> files_;
    std::vector<made_dir> dirs_;
    bool published_ = false;
};

copy_result failed(std::string line) {
    return {false, std::move(line)};
}

std::string because(const io_result<void>& r) {
    return ": " + describe(r.failure()) + ".";
}

}  // namespace

copy_result text_store::write_records(const railway_records& records, const copy_progress& progress,
                                      const std::function<bool()>& stopped) {
    held_records accounts(records);
    return write_records(accounts, records.next_pnr, progress, stopped);
}

copy_result text_store::write_records(record_source& accounts, long long next_pnr,
                                      const copy_progress& progress,
                                      const std::function<bool()>& stopped) {
    const std::string interrupted = "the copy was interrupted.";
    if (const auto refusal = fresh_refusal()) return failed(*refusal);
    const std::string parent_path = layout_.parent();
    unique_file parent_fd(fs_, fs_.open_root(parent_path));
    if (!parent_fd.valid())
        return failed(layout_.root() + " could not be made: " + describe(parent_fd.failure()) +
                      ".");
    const held_dir parent{parent_fd.get(), parent_path};
    remove_stale_partials(fs_, parent, layout_.name_in_parent());
    staging out(fs_, parent, partial_name(layout_.name_in_parent()));
    // Lines name the directory asked for, not the partial one the files go to first.
    if (const auto made = out.make_dir({}); !made)
        return failed(layout_.root() + " could not be made" + because(made));
    // The train files follow from the bookings, as a desk derives them at every start.
    ledger_builder derived;
    int done = 0;
    while (auto a = accounts.next()) {
        if (stopped && stopped()) return failed(interrupted);
        for (const passenger& p : a->bookings) derived.booking(a->user, p);
        if (const auto written =
                out.write(data_dir_layout::account_below(a->user),
                          format_account({std::move(a->verifier), std::move(a->bookings), {}}));
            !written)
            return failed(layout_.account_path(a->user) + " could not be written" +
                          because(written));
        if (progress) progress(++done, accounts.total());
    }
    if (const auto why = accounts.failure()) return failed(*why);
    worker_pool pool(fs_.concurrent_readers());
    ledger l = derived.finish(pool);
    adopt(l);
    if (const auto made = out.make_dir(trains_dir_name); !made)
        return failed(layout_.trains_dir() + " could not be made" + because(made));
    if (const auto written = out.write(data_dir_layout::pnr_below(), format_pnr(next_pnr));
        !written)
        return failed(layout_.pnr_path() + " could not be written" + because(written));
    for (int i = 0; i < train_count; ++i)
        if (const auto written =
                out.write(data_dir_layout::train_below(i), format_train_state(trains_[i]));
            !written)
            return failed(layout_.train_path(i) + " could not be written" + because(written));
    if (stopped && stopped()) return failed(interrupted);
    if (const auto flushed = out.flush(); !flushed)
        return failed(layout_.root() + " could not be made durable" + because(flushed));
    // The flush may take a while: a stop asked for meanwhile is still in time.
    if (stopped && stopped()) return failed(interrupted);
    if (const auto moved = fs_.rename(parent, out.name(), layout_.name_in_parent()); !moved)
        return failed(layout_.root() + " could not be put in place" + because(moved));
    if (const auto synced = sync_directory(fs_, parent, {}); !synced) {
        // Taken back under its partial name, which the staging then takes away.
        (void)fs_.rename(parent, layout_.name_in_parent(), out.name());
        return failed(layout_.root() + " could not be made durable" + because(synced));
    }
    out.published();
    return {true, {}};
}

}  // namespace railway
