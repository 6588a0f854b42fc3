/*
 * Plays the far end of a download, so that tests can hand out whole, unsized or cut-off bodies
 * over a real socket. The constructor queues one accept and then starts a thread in the
 * io_context; from there the accept handler answers its connection to the end before it queues the
 * next accept, so connections are served strictly one after another. Serve and the answering
 * thread share the reply table under a mutex, while the request count is atomic and is read
 * without it.
 */
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Dravin::Testing {

// An HTTP server on 127.0.0.1 for download tests: answers GET requests from a table of
// replies, one request per connection, on a thread of its own.
class LocalHttpServer {
public:
    struct Reply {
        int Status = 200;
        std::string Body;
        bool SendLength = true;
        // Closes the connection after this many body bytes (a truncated transfer).
        std::size_t CutAfter = std::string::npos;
    };

    // Port 0 lets the system pick a free port, which Url reads back from the acceptor. The first
    // accept is queued before the thread starts, because run() returns at once when it has no
    // work.
    LocalHttpServer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LocalHttpServer() {
        // The pending accept would keep run() going for good, so it is stopped before the join. An
        // answer already under way still finishes first.
        io_.stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void Serve(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }

    // The path must begin with a slash: it follows the port directly, and the same text is the key
    // looked up in the table.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
    }

    int Requests() const { return requests_.load(); }

private:
    void accept() {
        acceptor_.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (error) return;
            answer(socket);
            accept();
        });
    }

    void answer(asio::ip::tcp::socket& socket) {
        asio::error_code error;
        asio::streambuf request;
        asio::read_until(socket, request, "\r\n\r\n", error);
        if (error) return;
        // Counted once the headers are complete and before the lookup, so a request that ends in a
        // 404 counts too.
        ++requests_;
        std::istream lines(&request);
        std::string method;
        std::string path;
        lines >> method >> path;
        Reply reply{404, "not found"};
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock, so that Serve can replace the entry while this reply is being
            // written.
            if (auto found = replies_.find(path); found != replies_.end()) reply = found->second;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(reply.Status) + (reply.Status == 200 ? " OK" : " Error") + "\r\n";
        // The length is that of the whole body even when it is cut: 10 bytes with CutAfter 4
        // announce 10 and send 4, which is how the client sees a truncated transfer.
        if (reply.SendLength) head += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        asio::write(socket, asio::buffer(head), error);
        const auto sent = std::min(reply.Body.size(), reply.CutAfter);
        asio::write(socket, asio::buffer(reply.Body.data(), sent), error);
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::atomic<int> requests_{0};
};

}  // namespace Dravin::Testing
