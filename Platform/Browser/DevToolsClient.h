#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/DevToolsFraming.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
// thread and go out in the order they were sent; their answers (but those of commands
// completed on the pipe's thread) and all events are handled on the io_context's thread,
// in the order the browser sent them. A command's text is written by the thread that sends
// it, straight into the pipe when the pipe takes it at once and nothing sent before still
// waits; what the pipe cannot take yet waits for DevToolsPipeThread, which writes it out in
// order and reads and parses the browser's messages, so none of that work waits for the
// io_context's thread or holds it up.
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

    // Given the answer's "result" object, or why the command failed (as SendCommand's task
    // fails) with no result.
    using AnswerHandler = std::function<void(nlohmann::json* result, const std::exception_ptr& failure)>;

    // A command whose answer `onAnswer` takes on the pipe's thread as it is read, without
    // waiting for a turn of the io_context's thread; the messages the browser sent before the
    // answer have been handed to that thread. A failure that is no answer is given where it
    // is found: on the sender's thread when the pipe is closed already, else on the
    // io_context's thread as the pipe shuts down.
    void SendCommand(std::string_view method, nlohmann::json params, std::string_view sessionId,
                     AnswerHandler onAnswer);

    // A command whose answer nobody needs; an error answer is logged.
    void Post(std::string_view method, nlohmann::json params = nlohmann::json::object(),
              std::string_view sessionId = {});

    // Closes the pipe; pending commands fail. Safe from any thread. Once it has returned,
    // nothing more reaches the io_context from the pipe.
    void Close();

    // Writes `method` (a command without parameters, its answer unread) behind every
    // command sent before, then closes the pipe. Returns once that is written, or after
    // `bound` when the browser leaves no room in the pipe; the caller may be the
    // io_context's own thread, blocked until the process ends, since the pipe's thread does
    // the writing.
    void CloseWith(std::string_view method, std::chrono::milliseconds bound);

    bool IsClosed() const;

private:
    struct Pending {
        std::string method;
        // One of them, or neither for a posted command.
        std::optional<Architecture::Async::TaskCompletionSource<nlohmann::json>> source;
        AnswerHandler onPipe;
    };

    // Messages read and not yet handled, in bytes: past this the pipe is not read until
    // the io_context's thread has caught up, so a browser faster than it cannot make us
    // buffer without bound.
    static constexpr std::size_t MaxUnhandled = 16 * 1024 * 1024;
    // The command pipe's size asked for.
    static constexpr int PipeSize = 1024 * 1024;
    // A buffer grown past this by one very long command does not keep its memory.
    static constexpr std::size_t KeptBufferSize = 1024 * 1024;

    DevToolsClient(asio::io_context& io, int commandFd, int eventFd, std::size_t maxMessageSize);
    void enqueue(std::string_view method, const nlohmann::json& params, std::string_view sessionId, Pending pending);
    // Completes the pending command with its answer.
    static void answer(Pending& pending, nlohmann::json& message);
    static void fail(Pending& pending, const std::exception_ptr& failure);
    // With mutex_ held: no command goes out after it (but CloseWith's), and its close is
    // not reported.
    void closeByApplication();
    // With mutex_ held: writes `frame` behind every frame before it, into the pipe at once
    // when nothing waits and the pipe takes it, else into outbox_ for the pipe's thread.
    // Returns why the pipe broke, when it did.
    std::optional<std::string> writeLocked(std::string_view frame);
    // With mutex_ held: the pipe broke; true when that is news to report.
    bool failLocked(const std::string& reason);

    // On the pipe's thread.
    void writeQueued();
    // Takes what waits in outbox_ into writing_; false when nothing is left to write.
    bool takeOutbox();
    void readMore();
    void received(std::size_t length);
    // With pendingMutex_ held: takes the pending command that `message` answers, when it is one
    // to complete on the pipe's thread.
    std::optional<Pending> takeAnsweredOnPipeLocked(const nlohmann::json& message);
    // The browser closed or broke the pipe.
    void pipeFailed(const std::string& reason);
    void closeDescriptors();

    // On the io_context's thread.
    void handle(std::vector<nlohmann::json>& messages, std::size_t bytes);
    void handleMessage(nlohmann::json& message);
    // Fails what is pending and, when the browser closed the pipe, reports it.
    void shutDown(const std::string& reason);

    asio::io_context& io_;
    // Both on DevToolsPipeThread's context, used on its thread only, as is what follows up
    // to the handlers. Senders write to the command pipe through its descriptor only while
    // they hold mutex_ and the pipe is not closed.
    asio::posix::stream_descriptor commands_;
    asio::posix::stream_descriptor events_;
    const int commandFd_;
    std::array<char, 64 * 1024> readBuffer_{};
    DevToolsFraming framing_;
    // Taken from outbox_; written up to written_.
    std::string writing_;
    std::size_t written_ = 0;
    // What one read brought, and the answers of it completed on the pipe's thread.
    std::vector<nlohmann::json> read_;
    std::vector<std::size_t> readSizes_;
    std::vector<std::pair<Pending, nlohmann::json>> answeredHere_;

    std::unordered_map<std::string, std::vector<EventHandler>> handlers_;
    ClosedHandler closedHandler_;

    std::atomic<std::int64_t> lastId_{0};

    // Taken inside mutex_ where both are held.
    std::mutex pendingMutex_;
    std::unordered_map<std::int64_t, Pending> pending_;  // guarded by pendingMutex_

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable descriptorsClosedChanged_;
    // Frames that the pipe could not take when they were sent, in order.
    std::string outbox_;
    // The pipe's thread writes outbox_ out; until it is done, nobody else writes.
    bool writeActive_ = false;
    // No command goes out any more (but CloseWith's last); set before the pipe is shut down.
    // Written under mutex_; the pipe's thread reads it without, to drop answers once closed.
    std::atomic<bool> closed_{false};
    bool closedByApplication_ = false;
    // CloseWith's command is queued: the pipe is closed once it is written.
    bool finishing_ = false;
    bool descriptorsClosed_ = false;
    bool shutDown_ = false;
    std::string closedReason_;
    std::size_t unhandled_ = 0;  // bytes
    bool readingPaused_ = false;
};

}  // namespace Dravin::Platform::Browser
