#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Dravin::Architecture::Http {

// An HTTP request that failed: it could not be sent or its reply not received (no
// status), or its caller refused the status it was answered with.
class HttpRequestException : public std::runtime_error {
public:
    explicit HttpRequestException(const std::string& message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message), statusCode_(statusCode) {}

    const std::optional<int>& StatusCode() const noexcept { return statusCode_; }

private:
    std::optional<int> statusCode_;
};

}  // namespace Dravin::Architecture::Http
