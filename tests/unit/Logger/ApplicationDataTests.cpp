/*
 * Checks which environment variable decides the local data folder. Each case sets the variables
 * through scoped objects, asks for the folder and lets them restore the old values before the next
 * case.
 */
#include "Platform/Storage/ApplicationData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Dravin::Platform::Storage {
namespace {

// Sets or clears one environment variable for a test and puts it back afterwards.
class ScopedVariable {
public:
    // A null value removes the variable, while an empty string sets it to empty; the cases below
    // need both.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may not outlast the setenv
            // that follows.
            saved_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // Nothing saved means the variable did not exist, so it is removed again rather than set to
    // empty.
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

struct FolderCase {
    const char* overridden;
    const char* xdgDataHome;
    const char* expected;
};

TEST(ApplicationData, LocalFolderFollowsTheEnvironment) {
    const ScopedVariable home("HOME", "/home/tester");
    for (const FolderCase& c : {
             // The override is taken as it is, without the package folder added. Empty values
             // count as unset and a relative XDG_DATA_HOME is passed over, so both fall back to
             // the folder under HOME.
             FolderCase{"/tmp/dravin-test", "/data", "/tmp/dravin-test"},
             FolderCase{nullptr, "/data", "/data/Orv.Velmora.Dravin2_0/LocalState"},
             FolderCase{"", "", "/home/tester/.local/share/Orv.Velmora.Dravin2_0/LocalState"},
             FolderCase{nullptr, "relative/ignored", "/home/tester/.local/share/Orv.Velmora.Dravin2_0/LocalState"},
         }) {
        const ScopedVariable local("DRAVIN_LOCAL_DIR", c.overridden);
        const ScopedVariable xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(ApplicationData::Current().LocalFolder(), c.expected);
    }
}

}  // namespace
}  // namespace Dravin::Platform::Storage
