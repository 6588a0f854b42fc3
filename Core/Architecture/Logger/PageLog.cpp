#include "Core/Architecture/Logger/PageLog.h"

#include "Core/Architecture/Logger/MessageTemplateRenderer.h"

#include <atomic>
#include <string>

namespace Dravin::Architecture::Logger {

namespace {

// Never destroyed: the page's lines may still come while static objects are torn down.
std::atomic<std::shared_ptr<PageLogBudget>>& installed() {
    static auto* budget = new std::atomic<std::shared_ptr<PageLogBudget>>();
    return *budget;
}

std::shared_ptr<PageLogBudget> budget() {
    auto& slot = installed();
    std::shared_ptr<PageLogBudget> current = slot.load();
    if (current) return current;
    auto fresh = PageLogBudget::Create(Async::TimerService::Current());
    // Two first lines at once: both use whichever budget was installed first.
    return slot.compare_exchange_strong(current, fresh) ? fresh : current;
}

}  // namespace

void PageLog::SetBudget(std::shared_ptr<PageLogBudget> budget) { installed().store(std::move(budget)); }

void PageLog::dispatch(LogEventLevel level, std::string_view messageTemplate,
                       std::span<const LogValue> values) noexcept {
    try {
        // Rendered here, since the budget is charged what the line will hold.
        const std::string message = MessageTemplateRenderer::Render(messageTemplate, values);
        if (budget()->TryCharge(message.size())) Log::Write(level, "{0}", message);
    } catch (...) {
        // Logging never fails towards the caller; the line is lost.
    }
}

}  // namespace Dravin::Architecture::Logger
