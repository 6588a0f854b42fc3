#pragma once

#include "Platform/Storage/ILauncher.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Testing {

// A launcher that records what it is asked to open and answers as the test scripts it:
// queued answers in order (true, false, a failure, or held until the test releases it),
// true once the queue is empty.
class RecordingLauncher final : public Platform::Storage::ILauncher {
public:
    struct Call {
        std::string kind;  // "uri" or "folder"
        std::string target;
    };

    Architecture::Async::Task<bool> LaunchUriAsync(const Platform::Storage::Uri& uri) override;
    Architecture::Async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) override;

    void Answer(bool launched);
    void Fail(std::exception_ptr failure);
    // The next call waits for the returned source.
    Architecture::Async::TaskCompletionSource<bool> Hold();

    std::vector<Call> Calls() const;

private:
    Architecture::Async::Task<bool> next(Call call);

    mutable std::mutex mutex_;
    std::deque<Architecture::Async::Task<bool>> answers_;
    std::vector<Call> calls_;
};

}  // namespace Dravin::Testing
