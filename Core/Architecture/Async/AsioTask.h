/*
 * Specialises Asio's async_result so that an operation given use_task hands back a Task. initiate
 * makes a completion source, starts the operation at once with a handler that holds a copy of the
 * source, and returns the source's task. The handler completes that task later, on whichever
 * thread Asio calls it.
 */
#pragma once

// Lets any Asio asynchronous operation return a Task:
//     co_await timer.async_wait(Async::use_task);
//     std::size_t n = co_await socket.async_read_some(buffer, Async::use_task);
// An error code other than success becomes a std::system_error failure of the task.

#include "Core/Architecture/Async/Task.h"

#include <asio/async_result.hpp>
#include <asio/error_code.hpp>

#include <system_error>
#include <tuple>

namespace Dravin::Architecture::Async {

struct UseTask {};
inline constexpr UseTask use_task{};

namespace Detail {
// Chooses the task's result type from what follows the error code. Two or more values travel as
// one tuple: void(error_code, int, bool) gives a Task of std::tuple<int, bool>.
template <typename... Args>
struct AsioValue {
    using type = std::tuple<Args...>;
};
template <>
struct AsioValue<> {
    using type = void;
};
template <typename Arg>
struct AsioValue<Arg> {
    using type = Arg;
};
}  // namespace Detail

}  // namespace Dravin::Architecture::Async

template <typename... Args>
class asio::async_result<Dravin::Architecture::Async::UseTask, void(asio::error_code, Args...)> {
public:
    using Value = typename Dravin::Architecture::Async::Detail::AsioValue<std::decay_t<Args>...>::type;
    using return_type = Dravin::Architecture::Async::Task<Value>;

    template <typename Initiation, typename... InitArgs>
    static return_type initiate(Initiation&& initiation, Dravin::Architecture::Async::UseTask, InitArgs&&... args) {
        Dravin::Architecture::Async::TaskCompletionSource<Value> source;
        // The copied source shares the task's state, so the handler may run after initiate has
        // returned or before GetTask is called.
        std::forward<Initiation>(initiation)(
            [source](asio::error_code error, Args... values) {
                if (error) {
                    source.TrySetException(std::make_exception_ptr(std::system_error(error)));
                } else if constexpr (sizeof...(Args) == 0) {
                    source.TrySetResult();
                } else if constexpr (sizeof...(Args) == 1) {
                    source.TrySetResult(std::move(values)...);
                } else {
                    // Packs the values into the tuple first, because the task's state takes a
                    // single value.
                    source.TrySetResult(Value(std::move(values)...));
                }
            },
            std::forward<InitArgs>(args)...);
        return source.GetTask();
    }
};
