/*
 * Awaits a task and logs what it throws, so the returned task ends without that failure.
 */
#include "Core/Devices/LoggedWork.h"

#include "Core/Architecture/Logger/LogHelper.h"

#include <exception>

namespace Dravin::Devices {

Architecture::Async::Task<> LoggedWork(Architecture::Async::Task<> work) {
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Architecture::Logger::LogHelper::Error(failure);
}

}  // namespace Dravin::Devices
