#pragma once
// The whole railway as records, for a copy from one store into another: every account with its
// verifier and its bookings in the order they were made, and the PNR the next booking gets.
// The seat counters and the waiting lists follow from the bookings and are not part of it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/passenger.hpp"

namespace railway {

struct account_record {
    std::string user;
    std::string verifier;
    std::vector<passenger> bookings;
};

struct railway_records {
    // In name order.
    std::vector<account_record> accounts;
    long long next_pnr = first_pnr;
};

// The accounts one at a time, for a copy that need not hold them all at once.
class record_source {
  public:
    virtual ~record_source() = default;
    // How many accounts there are in all.
    [[nodiscard]] virtual int total() const = 0;
    // The next account, or nothing once all were given or the reading failed.
    [[nodiscard]] virtual std::optional<account_record> next() = 0;
    // Once next() has given nothing: why the reading failed, or nothing when it did not.
    [[nodiscard]] virtual std::optional<std::string> failure() const = 0;
};

// The accounts of records held whole.
class held_records final : public record_source {
  public:
    explicit held_records(const railway_records& r) : r_(r) {}
    [[nodiscard]] int total() const override { return static_cast<int>(r_.accounts.size()); }
    [[nodiscard]] std::optional<account_record> next() override {
        if (at_ == r_.accounts.size()) return std::nullopt;
        return r_.accounts[at_++];
    }
    [[nodiscard]] std::optional<std::string> failure() const override { return std::nullopt; }

  private:
    const railway_records& r_;
    std::size_t at_ = 0;
};

// Told the accounts done out of all, after each one.
using copy_progress = std::function<void(int done, int total)>;

// The records, or one line saying why there are none.
struct records_result {
    std::optional<railway_records> records;
    std::string refusal;
};

// Whether the records were written, or one line saying why nothing was.
struct [[nodiscard]] copy_result {
    bool ok = false;
    std::string refusal;
};

}  // namespace railway
