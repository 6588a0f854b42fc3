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
    // A browser that sends a message without bound must not make us buffer without bound.
    static constexpr std::size_t DefaultMaxMessageSize = 256 * 1024 * 1024;

    explicit DevToolsFraming(std::size_t maxMessageSize = DefaultMaxMessageSize) : maxMessageSize_(maxMessageSize) {}

    // Appends `message` and its terminator to `out`. A message holding a NUL byte cannot
    // be framed (JSON text never does) and throws std::invalid_argument.
    static void AppendFrame(std::string& out, std::string_view message);

    // Calls `onMessage(std::string_view)` for every message completed by `bytes`, in
    // order; the view is valid during the call only. A message longer than the limit is
    // dropped as its bytes come, up to its terminator, and reported once it has ended by
    // `onSkipped(std::size_t length)`; the messages after it come out as usual.
    template <typename OnMessage, typename OnSkipped = void (*)(std::size_t)>
    void Feed(
        std::string_view bytes, OnMessage&& onMessage, OnSkipped&& onSkipped = [](std::size_t) {}) {
        while (!bytes.empty()) {
            const auto end = bytes.find('\0');
            const auto piece = bytes.substr(0, end);
            if (!skipping_ && pending_.size() + piece.size() > maxMessageSize_) {
                skipping_ = true;
                skipped_ = pending_.size();
                // The buffer may have grown to the limit; give that memory back.
                std::string().swap(pending_);
            }
            if (skipping_) {
                skipped_ += piece.size();
                if (end == std::string_view::npos) return;
                skipping_ = false;
                onSkipped(skipped_);
            } else if (end == std::string_view::npos) {
                pending_.append(piece);
                return;
            } else if (pending_.empty()) {
                onMessage(piece);
            } else {
                pending_.append(piece);
                onMessage(std::string_view(pending_));
                pending_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }

    // Bytes of a message not yet ended (none while an oversized one is being dropped).
    std::size_t PendingSize() const { return pending_.size(); }

    std::size_t MaxMessageSize() const { return maxMessageSize_; }

private:
    std::size_t maxMessageSize_;
    std::string pending_;
    // An oversized message is being dropped, and its bytes so far.
    bool skipping_ = false;
    std::size_t skipped_ = 0;
};

}  // namespace Dravin::Platform::Browser
