/*
 * Launches nothing: both launch methods turn their argument into a Call and hand it to next(),
 * which records it and returns the oldest scripted answer. One mutex guards calls and answers, so
 * tests may script from another thread.
 */
#include "RecordingLauncher.h"

namespace Dravin::Testing {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;

Task<bool> RecordingLauncher::LaunchUriAsync(const Platform::Storage::Uri& uri) {
    return next({"uri", uri.ToString()});
}

Task<bool> RecordingLauncher::LaunchFolderAsync(const std::filesystem::path& folder) {
    return next({"folder", folder.string()});
}

void RecordingLauncher::Answer(bool launched) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Task<bool>::FromResult(launched));
}

void RecordingLauncher::Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Task<bool>::FromException(std::move(failure)));
}

// The queued task stays pending until the caller completes the returned source.
TaskCompletionSource<bool> RecordingLauncher::Hold() {
    TaskCompletionSource<bool> held;
    std::lock_guard lock(mutex_);
    answers_.push_back(held.GetTask());
    return held;
}

std::vector<RecordingLauncher::Call> RecordingLauncher::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Recording comes before answering, so a held call is already visible in Calls().
Task<bool> RecordingLauncher::next(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    if (answers_.empty()) return Task<bool>::FromResult(true);
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace Dravin::Testing
