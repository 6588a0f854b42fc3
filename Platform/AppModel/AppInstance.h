#pragma once

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Dravin::Platform::AppModel {

// One running instance per local data folder. The first start holds the folder until
// its process ends; a later start hands its activation (a protocol address, or none for
// a plain launch) to it and leaves without touching the folder's files.
//
// The hold is a lock on "instance.lock" in the folder, which also names the holder's
// process; activations travel over a local socket whose name is derived from the
// folder, and only a peer of our own user is listened to.
class AppInstance {
public:
    using ActivationHandler = std::function<void(std::optional<std::string> protocolAddress)>;

    static constexpr std::string_view LockFileName = "instance.lock";
    static constexpr std::size_t MaxActivationSize = 8 * 1024;

    // Registers this process for `folder` (created when missing), or finds the instance
    // that holds it. Throws std::system_error when the folder cannot be locked at all.
    static std::shared_ptr<AppInstance> FindOrRegisterForFolder(const std::filesystem::path& folder);
    ~AppInstance();
    AppInstance(const AppInstance&) = delete;
    AppInstance& operator=(const AppInstance&) = delete;

    // Whether this process holds the folder.
    bool IsCurrentInstance() const { return lockFd_ >= 0; }
    // The holder's process, when it could be read.
    std::optional<pid_t> HolderProcessId() const { return holder_; }
    // Why this instance cannot hear later starts (the socket name was taken); empty
    // when it can.
    const std::string& ListenFailure() const { return listenFailure_; }

    // A later start: hands the activation to the holder and waits up to `limit` for its
    // receipt. The failure's reason when it was not received, else empty.
    std::string RedirectActivationTo(const std::optional<std::string>& protocolAddress,
                                     std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The holder: each activation of a later start reaches `handler` on the thread that
    // runs `io`. Call once.
    void Listen(asio::io_context& io, ActivationHandler handler);

private:
    AppInstance() = default;

    std::string socketName() const;

    std::filesystem::path folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::optional<pid_t> holder_;
    std::string listenFailure_;
    std::shared_ptr<asio::local::stream_protocol::acceptor> acceptor_;
};

}  // namespace Dravin::Platform::AppModel
