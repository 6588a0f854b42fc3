#pragma once

#include <asio/io_context.hpp>

namespace Dravin::Platform::Browser {

// The thread that reads and writes the browsers' DevTools pipes: framing, parsing and the
// pipe's system calls never wait behind the UI thread's work, nor it behind them. One for
// the process, started on first use and never ended, since a pipe may be served until the
// process ends.
class DevToolsPipeThread {
public:
    static asio::io_context& Context();
};

}  // namespace Dravin::Platform::Browser
