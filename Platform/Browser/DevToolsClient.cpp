#include "Platform/Browser/DevToolsClient.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsError.h"

#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <exception>

namespace Dravin::Platform::Browser {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Logger::Log;
using nlohmann::json;

std::shared_ptr<DevToolsClient> DevToolsClient::Create(asio::io_context& io, int commandFd, int eventFd) {
    return std::shared_ptr<DevToolsClient>(new DevToolsClient(io, commandFd, eventFd));
}

DevToolsClient::DevToolsClient(asio::io_context& io, int commandFd, int eventFd)
    : io_(io), commands_(io, commandFd), events_(io, eventFd) {}

DevToolsClient::~DevToolsClient() = default;

void DevToolsClient::OnEvent(const std::string& method, EventHandler handler) {
    handlers_[method].push_back(std::move(handler));
}

void DevToolsClient::OnClosed(ClosedHandler handler) { closedHandler_ = std::move(handler); }

void DevToolsClient::Start() {
    asio::post(io_, [self = shared_from_this()] { self->readMore(); });
}

bool DevToolsClient::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

Task<json> DevToolsClient::SendCommand(std::string_view method, json params, std::string_view sessionId) {
    TaskCompletionSource<json> source;
    auto task = source.GetTask();
    enqueue(method, params, sessionId, std::move(source));
    return task;
}

void DevToolsClient::Post(std::string_view method, json params, std::string_view sessionId) {
    enqueue(method, params, sessionId, std::nullopt);
}

std::int64_t DevToolsClient::enqueue(std::string_view method, json& params, std::string_view sessionId,
                                     std::optional<TaskCompletionSource<json>> source) {
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = ++lastId_;
    }
    // The text is built outside the lock; only the append fixes the order on the pipe.
    json message = json::object();
    message["id"] = id;
    message["method"] = method;
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    message["params"] = std::move(params);
    // Invalid UTF-8 in a script or a value is replaced rather than losing the command.
    std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);

    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            if (source) source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(closedReason_)));
            return id;
        }
        pending_.emplace(id, Pending{std::string(method), std::move(source)});
        DevToolsFraming::AppendFrame(queued_, text);
        if (!writeActive_) {
            writeActive_ = true;
            schedule = true;
        }
    }
    if (schedule) asio::post(io_, [self = shared_from_this()] { self->writeQueued(); });
    return id;
}

void DevToolsClient::writeQueued() {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || queued_.empty()) {
            writeActive_ = false;
            return;
        }
        writing_.clear();
        writing_.swap(queued_);
    }
    asio::async_write(commands_, asio::buffer(writing_),
                      [self = shared_from_this()](asio::error_code error, std::size_t) {
                          if (error) {
                              self->shutDown("writing to the browser's DevTools pipe failed: " + error.message());
                              return;
                          }
                          self->writeQueued();
                      });
}

void DevToolsClient::readMore() {
    events_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](asio::error_code error, std::size_t n) {
            if (error) {
                self->shutDown(error == asio::error::eof
                                   ? std::string("the browser closed its DevTools pipe")
                                   : "reading the browser's DevTools pipe failed: " + error.message());
                return;
            }
            try {
                self->framing_.Feed(std::string_view(self->readBuffer_.data(), n),
                                    [&](std::string_view message) { self->handleMessage(message); });
            } catch (const std::length_error& tooLong) {
                self->shutDown(tooLong.what());
                return;
            }
            if (!self->IsClosed()) self->readMore();
        });
}

void DevToolsClient::handleMessage(std::string_view text) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        Log::Warning("Unreadable DevTools message ignored ({Length} bytes)", text.size());
        return;
    }
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        Pending pending;
        {
            std::lock_guard lock(mutex_);
            auto found = pending_.find(id->get<std::int64_t>());
            if (found == pending_.end()) return;
            pending = std::move(found->second);
            pending_.erase(found);
        }
        if (auto error = message.find("error"); error != message.end()) {
            DevToolsError failure(pending.method, error->value("code", 0), error->value("message", std::string()));
            if (pending.source) {
                pending.source->TrySetException(std::make_exception_ptr(failure));
            } else {
                Log::Debug("{Failure}", std::string(failure.what()));
            }
        } else if (pending.source) {
            auto result = message.find("result");
            pending.source->TrySetResult(result != message.end() ? std::move(*result) : json::object());
        }
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    auto handlers = handlers_.find(method->get_ref<const std::string&>());
    if (handlers == handlers_.end()) return;
    static const json noParams = json::object();
    auto params = message.find("params");
    auto session = message.find("sessionId");
    DevToolsEvent event{handlers->first, params != message.end() ? *params : noParams,
                        session != message.end() && session->is_string()
                            ? std::string_view(session->get_ref<const std::string&>())
                            : std::string_view()};
    for (const auto& handler : handlers->second) {
        try {
            handler(event);
        } catch (const std::exception& failure) {
            Log::Error("Handling the DevTools event {Method} failed: {Failure}", handlers->first, failure);
        }
    }
}

void DevToolsClient::Close() {
    asio::post(io_, [self = shared_from_this()] { self->shutDown("the DevTools pipe was closed by the application"); });
}

void DevToolsClient::shutDown(const std::string& reason) {
    std::unordered_map<std::int64_t, Pending> pending;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        closedReason_ = reason;
        pending.swap(pending_);
        queued_.clear();
    }
    asio::error_code ignored;
    commands_.close(ignored);
    events_.close(ignored);
    for (auto& [id, each] : pending) {
        if (each.source) each.source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(reason)));
    }
    if (closedHandler_) closedHandler_(reason);
}

}  // namespace Dravin::Platform::Browser
