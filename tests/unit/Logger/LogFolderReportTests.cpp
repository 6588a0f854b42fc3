/*
 * Checks what a user gets to see when the log folder cannot be used: one line on standard error,
 * however many events are logged. Standard error is redirected into a file while the logger is
 * configured, used and closed, then restored and compared with the exact expected text. A usable
 * folder must leave it empty, and a file standing in the folder's place must keep its contents.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "fixtures/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace Dravin::Architecture::Logger {
namespace {

using Testing::TempFolder;

// This process's standard error goes into a file until Restore.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : file_(std::move(file)) {
        // Text still buffered belongs to the old target and has to go out before the switch.
        std::fflush(stderr);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Keeps the original standard error open under a second descriptor; dup2 replaces
        // descriptor 2, and without this copy there would be no way back.
        saved_ = ::dup(STDERR_FILENO);
        if (fd < 0 || saved_ < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
            throw std::runtime_error("cannot redirect standard error to " + file_.string());
        }
        ::close(fd);
    }
    ~StandardErrorCapture() { Restore(); }
    // A copy would hold the same saved descriptor, and both objects would restore and close it.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written to standard error meanwhile.
    std::string Restore() {
        // After the first call saved_ is -1, so a later one, such as the destructor's, only reads
        // the file again and leaves the descriptors alone.
        if (saved_ >= 0) {
            // Has to come before dup2, or buffered text would go to the restored target and be
            // missing from the file.
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        return TempFolder::ReadAll(file_);
    }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

TEST(ConfigureLogger, SaysOnceOnStandardErrorWhyNoLogIsWritten) {
    struct Case {
        const char* name;
        // Prepares the given folder and returns the path to configure the logger with.
        std::function<std::filesystem::path(const std::filesystem::path&)> logsIn;
        // Builds the exact text expected on standard error from that path; empty where nothing
        // should be said.
        std::function<std::string(const std::filesystem::path&)> report;
    };
    for (const Case& c : {
             Case{"a file named Logs",
                  [](const std::filesystem::path& folder) {
                      TempFolder::Write(folder / "Logs", "not a folder");
                      return folder / "Logs";
                  },
                  [](const std::filesystem::path& logs) {
                      return "dravin: logs are not written: " + logs.string() + " is not a folder\n";
                  }},
             Case{"a file where a parent folder should be",
                  [](const std::filesystem::path& folder) {
                      // With a file as its parent, the folder cannot be created, so this case
                      // reaches the system's error text instead of the "is not a folder" one.
                      TempFolder::Write(folder / "blocker", "not a folder");
                      return folder / "blocker" / "Logs";
                  },
                  [](const std::filesystem::path& logs) {
                      return "dravin: logs are not written: the folder " + logs.string() +
                             " cannot be created (Not a directory)\n";
                  }},
             Case{"a usable folder", [](const std::filesystem::path& folder) { return folder / "Logs"; },
                  [](const std::filesystem::path&) { return std::string(); }},
         }) {
        SCOPED_TRACE(c.name);
        // Declared before the capture and so destroyed after it: the capture's destructor still
        // reads its file from this folder.
        TempFolder folder;
        const auto logs = c.logsIn(folder.Path());
        StandardErrorCapture capture(folder.Path() / "stderr");
        LogHelper::ConfigureLogger(logs);
        // Three events against one expected line: a report for each event would fail the
        // comparison.
        for (int i = 0; i < 3; ++i) Log::Information("line {0}", i);
        // Closed before the capture ends, so that a message written while flushing would be caught
        // as well.
        Log::CloseAndFlush();
        EXPECT_EQ(capture.Restore(), c.report(logs));
    }
}

TEST(ConfigureLogger, LeavesAFileNamedLikeTheFolderAsItIs) {
    TempFolder folder;
    TempFolder::Write(folder.Path() / "Logs", "someone's file");
    // Here the capture only keeps the expected report out of the test output; its text is not
    // compared.
    StandardErrorCapture capture(folder.Path() / "stderr");
    LogHelper::ConfigureLogger(folder.Path() / "Logs");
    Log::Information("lost");
    Log::CloseAndFlush();
    capture.Restore();
    // Equal contents show that the logger neither emptied the file, appended to it nor put a
    // folder in its place.
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Logs"), "someone's file");
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
