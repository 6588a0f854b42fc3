/*
 * Checks that the first AppInstance for a folder holds it and that later ones hand their
 * activation over to the holder. Both sides live in this one process: Holder plays the running
 * application with its own loop thread, and the test body plays the later start. An activation
 * goes from RedirectActivationTo to the Listen callback on the loop thread, which stores it under
 * a mutex for WaitForActivations to pick up.
 */
#include "Platform/AppModel/AppInstance.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <asio/executor_work_guard.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Dravin::Platform::AppModel {
namespace {

using Testing::HangLimit;
using Testing::TempFolder;
using namespace std::chrono_literals;

// The holder's side: a running loop that keeps every activation it hears.
class Holder {
public:
    explicit Holder(const std::filesystem::path& folder) : instance_(AppInstance::FindOrRegisterForFolder(folder)) {
        // Listening is set up before the thread starts, so the loop has its handler from the
        // beginning. The callback captures `this`, which is valid because the destructor joins the
        // thread first.
        instance_->Listen(io_, [this](std::optional<std::string> address) {
            std::lock_guard lock(mutex_);
            heard_.push_back(std::move(address));
            changed_.notify_all();
        });
        thread_ = std::thread([this] { io_.run(); });
    }
    // stop() makes run() return even while listening is still pending; without it join() could
    // wait forever. Joining comes before the members go, since the callback uses the mutex and the
    // list.
    ~Holder() {
        work_.reset();
        io_.stop();
        thread_.join();
    }

    const AppInstance& Instance() const { return *instance_; }

    std::vector<std::optional<std::string>> WaitForActivations(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate also covers activations heard before the wait began. On a timeout the
        // shorter list is returned, so callers check its size.
        changed_.wait_for(lock, HangLimit, [&] { return heard_.size() >= count; });
        return heard_;
    }

private:
    asio::io_context io_;
    // Keeps run() from returning whenever the loop has nothing to do.
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    // Declared after io_ and therefore destroyed before it, as the instance listens on that loop.
    std::shared_ptr<AppInstance> instance_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<std::string>> heard_;
    std::thread thread_;
};

TEST(AppInstance, TheFirstStartHoldsTheFolderAndLaterStartsHandTheirActivationToIt) {
    TempFolder folder;
    Holder first(folder.Path() / "Local");
    ASSERT_TRUE(first.Instance().IsCurrentInstance());
    EXPECT_TRUE(first.Instance().ListenFailure().empty());

    const auto later = AppInstance::FindOrRegisterForFolder(folder.Path() / "Local");
    ASSERT_FALSE(later->IsCurrentInstance());
    // Holder and later start share a process here, so the holder's id is the test's own.
    EXPECT_EQ(later->HolderProcessId(), getpid());
    // An empty result means the holder confirmed; otherwise it is the reason for the failure.
    EXPECT_EQ(later->RedirectActivationTo(std::string("velmora-dravin:open?page=1")), "");
    EXPECT_EQ(later->RedirectActivationTo(std::nullopt), "");

    const auto heard = first.WaitForActivations(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::optional<std::string>("velmora-dravin:open?page=1"));
    EXPECT_EQ(heard[1], std::nullopt) << "a plain launch carries no address";
}

TEST(AppInstance, AnotherFolderIsHeldApartAndAReleasedFolderCanBeHeldAgain) {
    TempFolder folder;
    // Held by pointer so the test can end this holder midway and try the folder again.
    auto first = std::make_unique<Holder>(folder.Path() / "A");
    EXPECT_TRUE(AppInstance::FindOrRegisterForFolder(folder.Path() / "B")->IsCurrentInstance());

    first.reset();
    EXPECT_TRUE(AppInstance::FindOrRegisterForFolder(folder.Path() / "A")->IsCurrentInstance());
}

TEST(AppInstance, AHolderThatDoesNotListenLeavesTheLaterStartWithAReason) {
    TempFolder folder;
    // Registers but never calls Listen, so it holds the folder without answering.
    const auto holder = AppInstance::FindOrRegisterForFolder(folder.Path());
    ASSERT_TRUE(holder->IsCurrentInstance());
    const auto later = AppInstance::FindOrRegisterForFolder(folder.Path());

    // Its connection waits in the backlog, unanswered.
    EXPECT_EQ(later->RedirectActivationTo(std::string("velmora-dravin:x"), 200ms), "it did not confirm in time");
    // The limit is exclusive: an address of exactly MaxActivationSize characters is already
    // refused, with a different reason from the timeout above.
    EXPECT_EQ(later->RedirectActivationTo(std::string(AppInstance::MaxActivationSize, 'x'), 200ms),
              "the address is too long to hand over");
}

TEST(AppInstance, AFolderThatCannotBeMadeIsReported) {
    TempFolder folder;
    TempFolder::Write(folder.Path() / "file", "not a folder");
    // A regular file stands where a parent folder is needed, so creating "Local" beneath it must
    // fail.
    EXPECT_THROW(AppInstance::FindOrRegisterForFolder(folder.Path() / "file" / "Local"), std::system_error);
}

}  // namespace
}  // namespace Dravin::Platform::AppModel
