#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"

#include <optional>
#include <string>
#include <string_view>

namespace Dravin::App {

enum class ExtendedExecutionReason { Unspecified, LocationTracking, SavingData };
enum class ExtendedExecutionResult { Allowed, Denied };

// "Allowed" or "Denied".
std::string_view ToString(ExtendedExecutionResult result);

// A request to keep running in the background. A desktop program is never suspended to
// save power, so every request is allowed and never revoked by the platform; tests may
// answer otherwise and revoke.
class ExtendedExecutionSession {
public:
    ExtendedExecutionReason Reason() const { return reason_; }
    void Reason(ExtendedExecutionReason reason) { reason_ = reason; }
    const std::string& Description() const { return description_; }
    void Description(std::string description) { description_ = std::move(description); }

    Architecture::Async::Task<ExtendedExecutionResult> RequestExtensionAsync();

    // Raised when the platform ends the extension.
    Architecture::Event::TypedEvent<> Revoked;

    // What requests are answered; nullopt restores "Allowed".
    static void OverrideResult(std::optional<ExtendedExecutionResult> result);

private:
    ExtendedExecutionReason reason_ = ExtendedExecutionReason::Unspecified;
    std::string description_;
};

}  // namespace Dravin::App
