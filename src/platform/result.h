// The one form of "a value or the error that prevented it" (Result) and of
// "success or an error" (Status) across the tree.
//
// Both are [[nodiscard]]: with warnings as errors, a call whose result is
// dropped does not build. Where dropping a failure is truly right, say so at
// the call through IgnoreResult and the reason beside it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace horvil::platform {

// The text of an error, as a message names it ("no such machine: ...").
class ErrorText {
public:
    explicit ErrorText(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The value of an operation, or the error that prevented it.
template <typename T, typename E>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<T, E>, "a value and an error of one type cannot be told apart");

public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit
    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// Success, or the error of an operation that yields nothing.
template <typename E>
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(E error) : error_(std::move(error)) {}  // NOLINT: implicit on purpose
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return error_.value(); }

private:
    std::optional<E> error_;
};

// The forms whose error is a text, for operations that tell their failure as
// a message.
template <typename T>
using TextResult = Result<T, ErrorText>;
using TextStatus = Status<ErrorText>;

// A result dropped on purpose. Every call says beside it why no failure can
// matter there (a file that was only read, a temporary that may not exist).
template <typename R>
void IgnoreResult(R&& /*result*/) {}

}  // namespace horvil::platform
