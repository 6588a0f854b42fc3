#pragma once

#include "quorbel.h"

namespace Quorbel::Engine {

// The host's progress callback, called synchronously on the upgrade's thread; without a
// callback every report is skipped.
class ProgressReporter {
public:
    explicit ProgressReporter(UpgradeCallbackFunc callback) : callback_(callback) {}

    void operator()(int code, int progress, const char* text) const {
        if (callback_ != nullptr) {
            callback_(code, progress, text);
        }
    }

    // Reports a failure and answers its code.
    int fail(int code, int progress, const char* text) const {
        (*this)(code, progress, text);
        return code;
    }

private:
    UpgradeCallbackFunc callback_;
};

}  // namespace Quorbel::Engine
