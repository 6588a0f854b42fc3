#pragma once

#include "Core/Architecture/Logger/LevelWriters.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLogBudget.h"

#include <memory>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Logger {

// The log lines that the page writes or that quote it: its console lines and its texts in
// the lines about its messages. They are written as Log writes them, but all of them draw
// on one PageLogBudget, so that past it they are counted instead of written; the program's
// own lines go to Log and are never held back. The page's texts still go through
// UntrustedText::ForLog first.
class PageLog : public LevelWriters<PageLog> {
public:
    static bool IsEnabled(LogEventLevel level) noexcept { return Log::IsEnabled(level); }

    // Replaces the budget the page's lines share; null gives them a fresh one on the
    // process-wide timer service with the next line.
    static void SetBudget(std::shared_ptr<PageLogBudget> budget);

private:
    friend class LevelWriters<PageLog>;
    static void dispatch(LogEventLevel level, std::string_view messageTemplate,
                         std::span<const LogValue> values) noexcept;
};

}  // namespace Dravin::Architecture::Logger
