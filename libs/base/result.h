#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace kivora {

// Why an operation failed, in words for a log line or a person, and, where the failing library
// names causes that callers act on, which one (a value of that library's own enum; 0: none named).
struct Failure {
    explicit Failure(QString why, int kind = 0) : text(std::move(why)), kind(kind) {}
    QString text;
    int kind = 0;
};

// The outcome of an operation that can fail in an expected way: its value, or the Failure that says
// why there is none. The one result type of the project's seams (g++ 12 has no std::expected);
// exceptions are for what no caller can handle. A failure is always spelled out, so a
// Result<QString> never mistakes an error text for a value:
//     if (bad) return Failure(QStringLiteral("no SDP"));
//     return sdp;
template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T &value() const & { return std::get<0>(state_); }
    T &value() & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    const T *operator->() const { return &value(); }
    const T &operator*() const & { return value(); }

    // Why it failed; empty when ok().
    QString error() const { return ok() ? QString() : std::get<1>(state_).text; }
    // The cause the failing library named; 0 when ok() or when it named none.
    int failureKind() const { return ok() ? 0 : std::get<1>(state_).kind; }

private:
    std::variant<T, Failure> state_;
};

// Success or the reason for failure, for operations that give nothing back.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.text)), kind_(failure.kind), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    QString error() const { return error_; }
    int failureKind() const { return kind_; }

private:
    QString error_;
    int kind_ = 0;
    bool failed_ = false;
};

} // namespace kivora
