/*
 * Turns process signals into life-cycle calls on the application, run by its dispatcher's I/O
 * context. An asynchronous wait delivers one signal, so the stop and continue handlers arm
 * themselves again, while the end handler has no need to. Destroying the signal sets cancels the
 * waits with an error, which ends each chain.
 */
#include "App/ProcessSignals.h"

#include "Platform/AppModel/CoreApplication.h"

#include <signal.h>
#include <string.h>

#include <string>

namespace Dravin::App {

using Architecture::Async::Task;

std::shared_ptr<ProcessSignals> ProcessSignals::Watch(std::shared_ptr<Application> application) {
    std::shared_ptr<ProcessSignals> signals(new ProcessSignals(std::move(application)));
    // The waits start here and not in the constructor: weak_from_this() is empty until a
    // shared_ptr owns the object.
    signals->waitForStop();
    signals->waitForContinue();
    signals->waitForEnd();
    return signals;
}

ProcessSignals::ProcessSignals(std::shared_ptr<Application> application)
    : application_(application),
      stop_(application->Dispatcher()->IoContext(), SIGTSTP),
      continue_(application->Dispatcher()->IoContext(), SIGCONT),
      end_(application->Dispatcher()->IoContext(), SIGINT, SIGTERM, SIGHUP) {}

void ProcessSignals::waitForStop() {
    stop_.async_wait([weak = weak_from_this()](const asio::error_code& error, int) {
        auto self = weak.lock();
        if (error || !self) return;
        if (auto application = self->application_.lock()) (void)suspendThenStop(application);
        self->waitForStop();
    });
}

void ProcessSignals::waitForContinue() {
    continue_.async_wait([weak = weak_from_this()](const asio::error_code& error, int) {
        auto self = weak.lock();
        if (error || !self) return;
        if (auto application = self->application_.lock()) application->Resume();
        self->waitForContinue();
    });
}

void ProcessSignals::waitForEnd() {
    end_.async_wait([](const asio::error_code& error, int signal) {
        // A cancelled wait also arrives here, with an error, and must not end the program.
        // sigabbrev_np gives "INT" for SIGINT, hence the prefix.
        if (!error) Platform::AppModel::CoreApplication::Exit(std::string("SIG") + ::sigabbrev_np(signal));
    });
}

Task<> ProcessSignals::suspendThenStop(std::shared_ptr<Application> application) {
    application->EnterBackground();
    auto suspended = application->Suspend();
    // SIGSTOP freezes every thread, so the suspension has to finish before it is raised.
    co_await suspended;
    // What the terminal asked for in the first place; SIGCONT brings the process back.
    ::raise(SIGSTOP);
}

}  // namespace Dravin::App
