#pragma once

#include "fixtures/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

// Whether a log file in `folder` holds `marker`.
inline bool LogHolds(const std::filesystem::path& folder, std::string_view marker) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (Dravin::Testing::TempFolder::ReadAll(entry.path()).find(marker) != std::string::npos) return true;
    }
    return false;
}

// Polls until `done` holds or `limit` has passed; the result of the last look.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}
