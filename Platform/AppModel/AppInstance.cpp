/*
 * Lets the first process to lock a folder's lock file act for that folder, and later ones pass
 * their activation to it over a local socket. The lock alone decides who holds the folder; the
 * socket only carries messages. A message is one tag byte and perhaps an address, ended by closing
 * the sending side, and is answered with a short receipt. The holder binds its socket while
 * registering but accepts nothing until Listen() has been called and the io context runs, so a
 * sender may wait until then or until its limit.
 */
#include "Platform/AppModel/AppInstance.h"

#include "Core/Architecture/Logger/Log.h"

#include <asio/read.hpp>
#include <asio/write.hpp>
#include <openssl/evp.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace Dravin::Platform::AppModel {

using Architecture::Logger::Log;

namespace {

// A plain launch carries no address.
constexpr char launchTag = 'L';
// The address follows the tag directly: "a:b" travels as "Pa:b".
constexpr char protocolTag = 'P';
constexpr std::string_view receipt = "ok";

// Takes the code from errno, so errno must still hold the failure at the call; callers that clean
// up first save and restore it.
std::system_error systemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Each byte gives two digits, high half first: 0xA7 becomes "a7", so the 32 bytes of SHA-256 give
// 64 characters.
std::string hexDigestOf(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

sockaddr_un addressOf(const std::string& abstractName, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract: a leading NUL, then the name; nothing appears in the file system.
    std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
    // Counts only the family, the leading NUL and the name. With the whole structure's size, the
    // trailing zeros would become part of the abstract name. The name may have at most 107 bytes;
    // socketName() gives 56.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
    return address;
}

// The kernel records these credentials when the peer connects or listens, so they do not depend on
// anything the peer sends.
std::optional<ucred> peerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials;
}

// Parsing stops at the first character that is no digit, so "4321\n" gives 4321. An empty file, as
// before a new holder has written its id, gives nullopt.
std::optional<pid_t> readProcessId(int fd) {
    std::array<char, 32> text{};
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    if (n <= 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + n, pid);
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

// The time left is worked out anew on each pass, so signals cannot stretch the wait. True can also
// mean an error or hang-up on the socket, which the caller's next socket call then reports. Less
// than a millisecond left counts as expired.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, events, 0};
        const int n = poll(&ready, 1, static_cast<int>(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// Closes its descriptor on every return path; a copy would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// One later start's activation: read whole, answered with the receipt.
class ActivationConnection : public std::enable_shared_from_this<ActivationConnection> {
public:
    ActivationConnection(asio::local::stream_protocol::socket socket, AppInstance::ActivationHandler handler)
        : socket_(std::move(socket)), handler_(std::move(handler)) {}

    void Start() {
        // On refusal no operation is started that would keep this object alive, so it is destroyed
        // and its socket closes without a receipt.
        const auto peer = peerOf(socket_.native_handle());
        if (!peer || peer->uid != geteuid()) {
            Log::Warning("An activation from a process of another user was refused");
            return;
        }
        // The buffer takes one byte more than the limit so that an oversized message shows: 8192
        // bytes still end with eof, while 8193 fill the buffer and fail the size check in
        // received().
        asio::async_read(
            socket_, asio::dynamic_buffer(text_, AppInstance::MaxActivationSize + 1),
            [self = shared_from_this()](const asio::error_code& error, std::size_t) { self->received(error); });
    }

private:
    void received(const asio::error_code& error) {
        // End of file is the success case here, because the sender marks the message's end by
        // shutting down its sending side.
        if (error != asio::error::eof || text_.empty() || text_.size() > AppInstance::MaxActivationSize) {
            Log::Warning("An activation from a later start was unreadable ({0} bytes); ignored", text_.size());
            return;
        }
        std::optional<std::string> address;
        if (text_.front() == protocolTag) {
            // "P" alone gives an empty address, which is not the same as the nullopt of a plain
            // launch.
            address = text_.substr(1);
        } else if (text_.front() != launchTag) {
            Log::Warning("An activation from a later start was unreadable ({0} bytes); ignored", text_.size());
            return;
        }
        // Confirms that the message was read, not what the handler made of it. The captured
        // pointer keeps the socket open until the write has finished.
        asio::async_write(socket_, asio::buffer(receipt),
                          [self = shared_from_this()](const asio::error_code&, std::size_t) {});
        handler_(std::move(address));
    }

    asio::local::stream_protocol::socket socket_;
    AppInstance::ActivationHandler handler_;
    std::string text_;
};

void acceptNext(const std::shared_ptr<asio::local::stream_protocol::acceptor>& acceptor,
                const AppInstance::ActivationHandler& handler) {
    // Held weakly, since the pending accept would otherwise keep its own acceptor alive. Once the
    // instance has let go of it, the chain of accepts ends.
    acceptor->async_accept([weak = std::weak_ptr(acceptor), handler](const asio::error_code& error,
                                                                     asio::local::stream_protocol::socket socket) {
        auto open = weak.lock();
        if (!open || error == asio::error::operation_aborted) return;
        if (!error) std::make_shared<ActivationConnection>(std::move(socket), handler)->Start();
        acceptNext(open, handler);
    });
}

}  // namespace

std::shared_ptr<AppInstance> AppInstance::FindOrRegisterForFolder(const std::filesystem::path& folder) {
    std::shared_ptr<AppInstance> instance(new AppInstance());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Made canonical so that two spellings of one folder, say through a symbolic link, lead to the
    // same socket name.
    instance->folder_ = std::filesystem::weakly_canonical(folder, error);
    if (error) instance->folder_ = std::filesystem::absolute(folder);

    const auto lockPath = folder / LockFileName;
    // Close-on-exec matters for the lock: a child that inherited the descriptor would keep the
    // folder held after this process ended.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder we may only read can still be held: the lock needs no write.
        const int reason = errno;
        fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // If the file does not exist, the reason it could not be created says more than "not
        // found".
        if (fd < 0 && errno == ENOENT) errno = reason;
    }
    if (fd < 0) throw systemError("cannot open " + lockPath.string());
    // The kernel drops this lock when the descriptor is closed, also after a crash, so a leftover
    // file by itself never blocks a start.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        instance->holder_ = readProcessId(fd);
        close(fd);
        // Only this code means that another holder exists; the result then has no lock descriptor,
        // and IsCurrentInstance() is false.
        if (reason == EWOULDBLOCK) return instance;
        errno = reason;
        throw systemError("cannot lock " + lockPath.string());
    }
    instance->lockFd_ = fd;
    instance->holder_ = getpid();
    // Where this fails (a folder we may only read) a later start's message names no process.
    const std::string pid = std::to_string(getpid()) + "\n";
    // Truncated first, or remains of an older id would stay: 99 written over "12345\n" would leave
    // "99\n45\n".
    [[maybe_unused]] const bool named =
        ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());

    // Bound and listening at once: a later start's connection waits in the backlog until
    // the UI loop accepts it.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const auto address = addressOf(instance->socketName(), length);
    if (listener < 0) {
        instance->listenFailure_ = std::strerror(errno);
    } else if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(listener, 8) != 0) {
        // Read before close(), which may change errno. The folder stays held; only later starts go
        // unheard.
        instance->listenFailure_ = std::strerror(errno);
        close(listener);
    } else {
        instance->listenFd_ = listener;
    }
    return instance;
}

AppInstance::~AppInstance() {
    if (acceptor_) {
        asio::error_code ignored;
        acceptor_->close(ignored);
    }
    if (listenFd_ >= 0) close(listenFd_);
    // Released last, so that the next process to get the lock finds the socket name already free.
    if (lockFd_ >= 0) close(lockFd_);
}

std::string AppInstance::socketName() const {
    return "velmora-dravin-instance-" + hexDigestOf(folder_.string()).substr(0, 32);
}

std::string AppInstance::RedirectActivationTo(const std::optional<std::string>& protocolAddress,
                                              std::chrono::milliseconds limit) {
    // One deadline covers all the steps below, so the limit bounds the whole exchange and not each
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    FileDescriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.Get() < 0) return std::string("no socket: ") + std::strerror(errno);
    socklen_t length = 0;
    const auto address = addressOf(socketName(), length);
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS) {
        return std::string("it does not listen: ") + std::strerror(errno);
    }
    if (!waitFor(connection.Get(), POLLOUT, deadline)) return "it did not accept in time";
    // Only the holder itself, of our own user, is told where we were started for.
    const auto peer = peerOf(connection.Get());
    // If the holder's id could not be read, the matching user alone decides.
    if (!peer || peer->uid != geteuid() || (holder_ && peer->pid != *holder_)) {
        return "the socket belongs to another process";
    }

    std::string message(1, protocolAddress ? protocolTag : launchTag);
    if (protocolAddress) message += *protocolAddress;
    if (message.size() > MaxActivationSize) return "the address is too long to hand over";
    std::string_view rest(message);
    while (!rest.empty()) {
        if (!waitFor(connection.Get(), POLLOUT, deadline)) return "it did not take the activation in time";
        // Without MSG_NOSIGNAL, a holder that closes early would end this process with SIGPIPE. A
        // partial send just shortens the rest for the next pass.
        const ssize_t n = send(connection.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return std::string("sending failed: ") + std::strerror(errno);
        if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Gives the holder the end of file it waits for, while this side can still receive the
    // receipt.
    shutdown(connection.Get(), SHUT_WR);

    std::string answer;
    while (answer.size() < receipt.size()) {
        if (!waitFor(connection.Get(), POLLIN, deadline)) return "it did not confirm in time";
        std::array<char, 16> buffer{};
        const ssize_t n = recv(connection.Get(), buffer.data(), buffer.size(), 0);
        // The holder closed without a full receipt, as it does after refusing a message.
        if (n == 0) break;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return std::string("receiving failed: ") + std::strerror(errno);
        if (n > 0) answer.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return answer == receipt ? std::string() : std::string("it did not confirm");
}

void AppInstance::Listen(asio::io_context& io, ActivationHandler handler) {
    if (listenFd_ < 0 || acceptor_) return;
    acceptor_ = std::make_shared<asio::local::stream_protocol::acceptor>(io, asio::local::stream_protocol(), listenFd_);
    // The acceptor owns the descriptor now; keeping the number here would make the destructor
    // close it a second time.
    listenFd_ = -1;
    acceptNext(acceptor_, handler);
}

}  // namespace Dravin::Platform::AppModel
