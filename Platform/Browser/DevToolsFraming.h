#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// The DevTools pipe carries JSON messages, each ended by one NUL byte. Reading takes the
// bytes as they come, in pieces of any size, and hands out whole messages.
class DevToolsFraming {
public:
    // A browser that never ends a message must not make us buffer without bound.
    static constexpr std::size_t DefaultMaxMessageSize = 256 * 1024 * 1024;

    explicit DevToolsFraming(std::size_t maxMessageSize = DefaultMaxMessageSize) : maxMessageSize_(maxMessageSize) {}

    // Appends `message` and its terminator to `out`. A message holding a NUL byte cannot
    // be framed (JSON text never does) and throws std::invalid_argument.
    static void AppendFrame(std::string& out, std::string_view message);

    // Calls `onMessage(std::string_view)` for every message completed by `bytes`, in
    // order; the view is valid during the call only. Throws std::length_error when an
    // unfinished message grows past the limit.
    template <typename OnMessage>
    void Feed(std::string_view bytes, OnMessage&& onMessage) {
        while (!bytes.empty()) {
            auto end = bytes.find('\0');
            if (end == std::string_view::npos) {
                if (pending_.size() + bytes.size() > maxMessageSize_) {
                    throw std::length_error("a DevTools message grew past the size limit without its terminator");
                }
                pending_.append(bytes);
                return;
            }
            if (pending_.empty()) {
                onMessage(bytes.substr(0, end));
            } else {
                pending_.append(bytes.substr(0, end));
                onMessage(std::string_view(pending_));
                pending_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }

    // Bytes of a message not yet ended.
    std::size_t PendingSize() const { return pending_.size(); }

private:
    std::size_t maxMessageSize_;
    std::string pending_;
};

}  // namespace Dravin::Platform::Browser
