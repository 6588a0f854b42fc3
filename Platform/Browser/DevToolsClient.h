#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/DevToolsFraming.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <nlohmann/json.hpp>

#include <array>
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

    // Takes ownership of both descriptors.
    static std::shared_ptr<DevToolsClient> Create(asio::io_context& io, int commandFd, int eventFd);
    ~DevToolsClient();

    // Handlers are added before Start. Every handler of an event's method is called, in
    // the order added.
    void OnEvent(const std::string& method, EventHandler handler);
    // Called once, on the io_context's thread, when the pipe closes or breaks.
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

    bool IsClosed() const;

private:
    struct Pending {
        std::string method;
        // Absent for a posted command.
        std::optional<Architecture::Async::TaskCompletionSource<nlohmann::json>> source;
    };

    DevToolsClient(asio::io_context& io, int commandFd, int eventFd);
    std::int64_t enqueue(std::string_view method, nlohmann::json& params, std::string_view sessionId,
                         std::optional<Architecture::Async::TaskCompletionSource<nlohmann::json>> source);
    void writeQueued();
    void readMore();
    void handleMessage(std::string_view text);
    void shutDown(const std::string& reason);

    asio::io_context& io_;
    asio::posix::stream_descriptor commands_;
    asio::posix::stream_descriptor events_;
    std::array<char, 64 * 1024> readBuffer_{};
    DevToolsFraming framing_;
    std::unordered_map<std::string, std::vector<EventHandler>> handlers_;
    ClosedHandler closedHandler_;

    mutable std::mutex mutex_;  // guards what follows
    std::int64_t lastId_ = 0;
    std::unordered_map<std::int64_t, Pending> pending_;
    std::string queued_;
    std::string writing_;
    bool writeActive_ = false;
    bool closed_ = false;
    std::string closedReason_;
};

}  // namespace Dravin::Platform::Browser
