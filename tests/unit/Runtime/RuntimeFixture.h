/*
 * Replaces what WebView2Helper asks of its surroundings with members that a test can set and lists
 * that it can read afterwards. The constructor installs the log and the hooks; a test then scripts
 * versions, outcomes and variables, calls the helper, and compares the recorded tries and variable
 * writes with what it expects. The recorded lists sit behind one mutex, since the hooks may run on
 * another thread than the test. They only grow during a test, so a test with several rounds has to
 * note their sizes before each round.
 */
#pragma once

#include "Core/Architecture/Logger/Log.h"
#include "Core/WebView2Helper/WebView2Helper.h"
#include "Platform/Storage/ApplicationDataContainer.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Testing {

// The helper's platform in a temporary local data folder, with a scripted browser
// runtime, a scripted environment and a log in memory.
class RuntimeFixture : public ::testing::Test {
protected:
    // How a scripted creation ends: with an environment, with a null one, or with an exception.
    // The search treats the last two differently, so they are kept apart.
    enum class Outcome { Environment, None, Failure };

    RuntimeFixture() {
        log_.Install();
        InstallHooks();
        WebView2Helper::SetCustomRuntimePath("");
    }
    ~RuntimeFixture() override {
        // The hooks capture this, so they are taken out before the members they read are
        // destroyed.
        WebView2Helper::SetHooks({});
        WebView2Helper::SetCustomRuntimePath("");
        Architecture::Logger::Log::CloseAndFlush();
    }

    // Takes the members below as they are now.
    void InstallHooks() {
        WebView2Helper::Hooks hooks;
        hooks.GetAvailableBrowserVersionString = [this] { return systemVersion_; };
        hooks.CreateEnvironmentAsync = [this](const std::filesystem::path& folder) {
            // An empty folder stands for the installed runtime and is recorded as "system"; other
            // tries are recorded by their path, which is also the key into outcomes_.
            const std::string source = folder.empty() ? "system" : folder.string();
            // A source that the test did not script gives no environment rather than a failure.
            Outcome outcome = Outcome::None;
            {
                std::lock_guard lock(mutex_);
                tried_.push_back(source);
                // Noted at the moment of the try, because a later write to the variable would hide
                // whether it was set in time.
                if (!folder.empty()) folderVariableWhenTried_.push_back(folderVariable());
                if (auto found = outcomes_.find(source); found != outcomes_.end()) outcome = found->second;
            }
            using Task = Architecture::Async::Task<WebView2Helper::Environment>;
            switch (outcome) {
            case Outcome::Environment:
                return Task::FromResult(std::make_shared<Platform::Browser::CoreWebView2Environment>(
                    folder / "chromium", "1.2.3.4", Local() / "BrowserProfile",
                    Platform::Browser::CoreWebView2EnvironmentOptions{}));
            case Outcome::None:
                return Task::FromResult(nullptr);
            case Outcome::Failure:
                break;
            }
            // The source is part of the message, so a test can tell from the text which try
            // failed.
            return Task::FromException(std::make_exception_ptr(std::runtime_error("creation failed at " + source)));
        };
        // Reads come from variables_ and writes go to set_, so a value the helper sets is not seen
        // by a later read through this hook, and neither hook touches the environment of the test
        // process.
        hooks.GetEnvironmentVariable = [this](const std::string& name) -> std::optional<std::string> {
            auto found = variables_.find(name);
            // An absent name gives nullopt, while a name stored with an empty text gives an
            // optional that holds that text, so tests can script both cases.
            return found == variables_.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        hooks.SetEnvironmentVariable = [this](const std::string& name, const std::string& value) {
            std::lock_guard lock(mutex_);
            set_.emplace_back(name, value);
        };
        hooks.LocalFolder = [this] { return Local(); };
        hooks.LocalSettings = [this] { return settings_; };
        // These two are copied when the hooks are installed, so a change to either needs another
        // InstallHooks. The lambdas above read their members through this at each call and see
        // changes at once.
        hooks.RuntimeDownloadAddress = downloadAddress_;
        hooks.RuntimeSha256 = downloadSha256_;
        WebView2Helper::SetHooks(std::move(hooks));
    }

    std::filesystem::path Local() const { return folder_.Path() / "Local"; }
    std::filesystem::path FixedFolder() const { return Local() / WebView2Helper::FixedRuntimeFolderName; }
    std::filesystem::path RuntimeFolder() const {
        return FixedFolder() / WebView2Helper::FixedRuntimeVersionFolderName;
    }
    std::filesystem::path Archive() const { return FixedFolder() / WebView2Helper::FixedRuntimeArchiveName; }

    std::filesystem::path MakeFolder(const std::string& name) const {
        auto path = folder_.Path() / name;
        std::filesystem::create_directories(path);
        return path;
    }

    std::vector<std::string> Tried() const {
        std::lock_guard lock(mutex_);
        return tried_;
    }
    // What WEBVIEW2_BROWSER_EXECUTABLE_FOLDER held as each runtime folder was tried.
    std::vector<std::string> FolderVariableWhenTried() const {
        std::lock_guard lock(mutex_);
        return folderVariableWhenTried_;
    }
    std::vector<std::pair<std::string, std::string>> VariablesSet() const {
        std::lock_guard lock(mutex_);
        return set_;
    }
    std::string Lines() const { return log_.Lines(); }

    // Declared before settings_, whose initialiser builds its file path from this folder.
    TempFolder folder_;
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .InstallNow = false}};
    std::shared_ptr<Platform::Storage::ApplicationDataContainer> settings_ =
        std::make_shared<Platform::Storage::ApplicationDataContainer>(folder_.Path() / "LocalSettings.json");
    std::string systemVersion_;
    std::map<std::string, Outcome> outcomes_;
    std::map<std::string, std::string> variables_;
    std::optional<std::string> downloadAddress_ = std::string("http://127.0.0.1:9/nothing-listens-here");
    std::optional<std::string> downloadSha256_ = std::string();

private:
    // Under the lock.
    std::string folderVariable() const {
        // Searched from the newest write back, since the last value set is the one in force. It
        // takes no lock itself: its caller already holds mutex_, which cannot be locked twice by
        // one thread.
        for (auto it = set_.rbegin(); it != set_.rend(); ++it) {
            if (it->first == "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER") return it->second;
        }
        return {};
    }

    // Guards the three lists below; mutable so that the const readers can lock it. The readers
    // return copies, which stay valid while the hooks go on recording.
    mutable std::mutex mutex_;
    std::vector<std::string> tried_;
    std::vector<std::string> folderVariableWhenTried_;
    std::vector<std::pair<std::string, std::string>> set_;
};

}  // namespace Dravin::Testing
