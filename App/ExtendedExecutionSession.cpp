/*
 * Answers each request at once with a finished task, using the process-wide override if one is set
 * and Allowed otherwise.
 */
#include "App/ExtendedExecutionSession.h"

#include <mutex>

namespace Dravin::App {

namespace {
// Guards resultOverride, which sessions share.
std::mutex overrideMutex;
std::optional<ExtendedExecutionResult> resultOverride;
}  // namespace

std::string_view ToString(ExtendedExecutionResult result) {
    return result == ExtendedExecutionResult::Allowed ? "Allowed" : "Denied";
}

Architecture::Async::Task<ExtendedExecutionResult> ExtendedExecutionSession::RequestExtensionAsync() {
    // Held only while the answer is read: the task is already complete when returned, so no
    // waiting happens under the lock.
    std::lock_guard lock(overrideMutex);
    return Architecture::Async::Task<ExtendedExecutionResult>::FromResult(
        resultOverride.value_or(ExtendedExecutionResult::Allowed));
}

void ExtendedExecutionSession::OverrideResult(std::optional<ExtendedExecutionResult> result) {
    std::lock_guard lock(overrideMutex);
    resultOverride = result;
}

}  // namespace Dravin::App
