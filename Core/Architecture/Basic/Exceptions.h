#pragma once

#include <stdexcept>
#include <string>

namespace Dravin::Architecture::Basic {

// The failure kinds the application raises and callers tell apart. Their names follow
// the platform's conventions, since several texts the application logs carry them.

// An operation that is not valid in the object's current state.
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A lookup by key or name found nothing.
class KeyNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An argument that the callee cannot use.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

// A number outside the range of its target type.
class OverflowException : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// An index or position outside the bounds of a sequence.
class IndexOutOfRangeException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Text that does not have the expected form.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that has no implementation yet.
class NotImplementedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An operation that did not finish within its allotted time.
class TimeoutException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that was cancelled before it finished: by its time-out running out, or
// by its owner (an HTTP client disposed while its request was under way).
class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException(const std::string& message, bool byTimeout)
        : std::runtime_error(message), byTimeout_(byTimeout) {}
    // Whether the time-out, not the owner, cancelled it.
    bool IsTimeout() const noexcept { return byTimeout_; }

private:
    bool byTimeout_;
};

}  // namespace Dravin::Architecture::Basic
