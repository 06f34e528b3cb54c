#pragma once
// What reading stored data came to: the value, or why there is none. A file that is missing
// or damaged counts as absent and is rebuilt; one that exists but cannot be read is an error,
// never an empty file. A write comes to the same without a value: done, or why not.
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace railway {

// unreachable: the store is a database whose server could not be reached.
enum class io_error_kind { not_found, damaged, io_error, unreachable };

struct io_failure {
    io_error_kind kind = io_error_kind::io_error;
    // The errno of an io_error, 0 otherwise.
    int error = 0;
};

[[nodiscard]] inline io_failure not_found() {
    return {io_error_kind::not_found, 0};
}
[[nodiscard]] inline io_failure damaged() {
    return {io_error_kind::damaged, 0};
}
[[nodiscard]] inline io_failure io_error(int error) {
    return {io_error_kind::io_error, error};
}
[[nodiscard]] inline io_failure unreachable() {
    return {io_error_kind::unreachable, 0};
}
// A negative errno as the system calls give it.
[[nodiscard]] inline io_failure failure_of(int negative_errno) {
    return negative_errno == -ENOENT ? not_found() : io_error(-negative_errno);
}

// The system's text for the errno (ENOENT when not found), or "damaged".
[[nodiscard]] std::string describe(const io_failure& f);

template <typename T>
class [[nodiscard]] io_result {
  public:
    io_result(T value) : value_(std::move(value)) {}
    io_result(io_failure f) : failure_(f) {}

    [[nodiscard]] bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] T& operator*() { return *value_; }
    [[nodiscard]] const T& operator*() const { return *value_; }
    [[nodiscard]] T* operator->() { return &*value_; }
    [[nodiscard]] const T* operator->() const { return &*value_; }
    [[nodiscard]] const io_failure& failure() const { return failure_; }
    // Absent: not there, or there but damaged; either way rebuilt rather than refused.
    [[nodiscard]] bool absent() const {
        return !ok() && (failure_.kind == io_error_kind::not_found ||
                         failure_.kind == io_error_kind::damaged);
    }
    [[nodiscard]] bool unreachable() const {
        return !ok() && failure_.kind == io_error_kind::unreachable;
    }

  private:
    std::optional<T> value_;
    io_failure failure_{};
};

template <>
class [[nodiscard]] io_result<void> {
  public:
    // Done.
    io_result() = default;
    io_result(io_failure f) : failed_(true), failure_(f) {}

    [[nodiscard]] bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const io_failure& failure() const { return failure_; }

  private:
    bool failed_ = false;
    io_failure failure_{};
};

// A system call's 0 or -errno.
[[nodiscard]] inline io_result<void> done_or(int zero_or_negative_errno) {
    if (zero_or_negative_errno == 0) return {};
    return failure_of(zero_or_negative_errno);
}

// The errno of a failure: ENOENT when the name was not there, EIO for a failure that carries
// none.
[[nodiscard]] inline int errno_of(const io_failure& f) {
    switch (f.kind) {
        case io_error_kind::not_found:
            return ENOENT;
        case io_error_kind::io_error:
            return f.error;
        case io_error_kind::damaged:
        case io_error_kind::unreachable:
            break;
    }
    return EIO;
}

// The errno of what a file_system call came to, 0 when it was done.
template <typename T>
[[nodiscard]] int errno_of(const io_result<T>& r) {
    return r ? 0 : errno_of(r.failure());
}

}  // namespace railway
