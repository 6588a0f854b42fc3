#include "Platform/Browser/DevToolsPipeThread.h"

#include "Core/Architecture/Async/TaskScheduler.h"

#include <pthread.h>

#include <asio/executor_work_guard.hpp>

#include <thread>

namespace Dravin::Platform::Browser {

namespace {

struct Served {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
};

}  // namespace

asio::io_context& DevToolsPipeThread::Context() {
    // Never destroyed: the thread may serve a pipe while the process ends.
    static Served* const served = [] {
        auto* created = new Served;
        std::thread([context = &created->context] {
            pthread_setname_np(pthread_self(), "devtools-pipe");
            for (;;) {
                try {
                    context->run();
                    return;
                } catch (...) {
                    // A handler's failure must not end the thread of every pipe.
                    Architecture::Async::TaskScheduler::ReportUnobserved(std::current_exception());
                }
            }
        }).detach();
        return created;
    }();
    return served->context;
}

}  // namespace Dravin::Platform::Browser
