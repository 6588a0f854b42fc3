#pragma once

#include "App/Application.h"
#include "Core/Architecture/Async/Task.h"

#include <asio/signal_set.hpp>

#include <memory>

namespace Dravin::App {

// The life-cycle events of a desktop program started from a terminal or a session:
// SIGTSTP (Ctrl+Z) sends the application to the background and suspends it, then stops
// the process; SIGCONT (fg, bg) resumes it; SIGINT, SIGTERM and SIGHUP end it the way
// the application's own exit does (the log flushed, the browser ended).
class ProcessSignals final : public std::enable_shared_from_this<ProcessSignals> {
public:
    // Watches on the application's UI thread while the returned object lives.
    static std::shared_ptr<ProcessSignals> Watch(std::shared_ptr<Application> application);

private:
    explicit ProcessSignals(std::shared_ptr<Application> application);

    void waitForStop();
    void waitForContinue();
    void waitForEnd();
    static Architecture::Async::Task<> suspendThenStop(std::shared_ptr<Application> application);

    const std::weak_ptr<Application> application_;
    asio::signal_set stop_;
    asio::signal_set continue_;
    asio::signal_set end_;
};

}  // namespace Dravin::App
