#pragma once
// What a call into the operating system or a port gives back: its value, or
// why it could not, as a phrase for the user's line ("cannot open
// /dev/ttyUSB0: Permission denied"). The one error style of src/os and
// src/ports (docs/dev/architecture.md, "Errors").
//
//     Result<int> Latency(...) { ...; return Failure{"no such device"}; }
//     if (auto latency = Latency(...)) use(*latency); else say(latency.Why());

#include <optional>
#include <string>
#include <utility>

struct Failure {
    std::string why;
};

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : why_(std::move(failure.why)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const& { return *value_; }
    T& operator*() & { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    // Empty when there is a value.
    [[nodiscard]] const std::string& Why() const { return why_; }

  private:
    std::optional<T> value_;
    std::string why_;
};

// Done, or why not.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failed_(true), why_(std::move(failure.why)) {}

    explicit operator bool() const { return !failed_; }
    [[nodiscard]] const std::string& Why() const { return why_; }

  private:
    bool failed_ = false;
    std::string why_;
};
