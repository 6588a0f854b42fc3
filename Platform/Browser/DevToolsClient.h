#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/DevToolsFraming.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Dravin::Platform::Browser {

struct DevToolsEvent {
    std::string_view Method;
    const nlohmann::json& Params;
    // Empty for the browser's own events.
    std::string_view SessionId;
};

// A DevTools protocol client over the browser's pipe. Commands may be sent from any
// thread and go out in the order they were sent; their answers and all events are
// handled on the io_context's thread.
class DevToolsClient : public std::enable_shared_from_this<DevToolsClient> {
public:
    using EventHandler = std::function<void(const DevToolsEvent&)>;
    using ClosedHandler = std::function<void(const std::string& reason)>;

    // Takes ownership of both descriptors. A message from the browser longer than
    // `maxMessageSize` is skipped with a warning.
    static std::shared_ptr<DevToolsClient> Create(asio::io_context& io, int commandFd, int eventFd,
                                                  std::size_t maxMessageSize = DevToolsFraming::DefaultMaxMessageSize);
    ~DevToolsClient();

    // Handlers are added before Start. Every handler of an event's method is called, in
    // the order added.
    void OnEvent(const std::string& method, EventHandler handler);
    // Called once, on the io_context's thread, when the browser closes or breaks the pipe;
    // not when the application closes it.
    void OnClosed(ClosedHandler handler);

    void Start();

    // The command's "result" object; fails with DevToolsError for an error answer and with
    // BrowserDisconnectedError once the pipe is closed.
    Architecture::Async::Task<nlohmann::json> SendCommand(std::string_view method,
                                                          nlohmann::json params = nlohmann::json::object(),
                                                          std::string_view sessionId = {});

    // A command whose answer nobody needs; an error answer is logged.
    void Post(std::string_view method, nlohmann::json params = nlohmann::json::object(),
              std::string_view sessionId = {});

    // Closes the pipe; pending commands fail. Safe from any thread.
    void Close();

    // Writes `method` (a command without parameters, its answer unread) behind every
    // command sent before, then closes the pipe. The writing is done on the calling
    // thread, waiting at most `bound` for room in the pipe: the caller may be the
    // io_context's own thread, blocked until the process ends.
    void CloseWith(std::string_view method, std::chrono::milliseconds bound);

    bool IsClosed() const;

private:
    struct Pending {
        std::string method;
        // Absent for a posted command.
        std::optional<Architecture::Async::TaskCompletionSource<nlohmann::json>> source;
    };

    DevToolsClient(asio::io_context& io, int commandFd, int eventFd, std::size_t maxMessageSize);
    std::string frame(std::int64_t id, std::string_view method, nlohmann::json params, std::string_view sessionId);
    std::int64_t enqueue(std::string_view method, nlohmann::json& params, std::string_view sessionId,
                         std::optional<Architecture::Async::TaskCompletionSource<nlohmann::json>> source);
    void writeQueued();
    void readMore();
    void handleMessage(std::string_view text);
    // With mutex_ held: no command goes out after it, and its close is not reported.
    void closeByApplication();
    // With mutex_ held.
    void closeDescriptors();
    // On the io_context's thread: closes the pipe, fails what is pending and, when the
    // browser closed it, reports it.
    void shutDown(const std::string& reason);

    asio::io_context& io_;
    asio::posix::stream_descriptor commands_;
    asio::posix::stream_descriptor events_;
    std::array<char, 64 * 1024> readBuffer_{};
    DevToolsFraming framing_;
    std::unordered_map<std::string, std::vector<EventHandler>> handlers_;
    ClosedHandler closedHandler_;

    // Guards what follows, and every write to the command pipe, so that a closing write
    // from another thread never lands inside a frame.
    mutable std::mutex mutex_;
    std::int64_t lastId_ = 0;
    std::unordered_map<std::int64_t, Pending> pending_;
    std::string queued_;
    std::string writing_;
    std::size_t written_ = 0;  // of writing_
    bool writeActive_ = false;
    // No command goes out any more; set before the pipe is shut down.
    bool closed_ = false;
    bool closedByApplication_ = false;
    bool shutDown_ = false;
    std::string closedReason_;
};

}  // namespace Dravin::Platform::Browser
