#pragma once

#include <asio/io_context.hpp>

namespace Dravin::Platform::Browser {

// The thread that reads the browsers' DevTools pipes and writes what a sender could not
// write at once: reading, framing and parsing never wait behind the UI thread's work, nor
// it behind them. One for the process, started on first use and never ended, since a pipe
// may be served until the process ends.
class DevToolsPipeThread {
public:
    static asio::io_context& Context();
};

}  // namespace Dravin::Platform::Browser
