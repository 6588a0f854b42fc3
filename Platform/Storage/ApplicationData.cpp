/*
 * Works out where the application's data lives from environment variables, with the user database
 * and then the working directory as fallbacks for a missing home. LocalFolder builds on dataHome,
 * which builds on homeFolder, and LocalSettings opens its one container in the folder that
 * results.
 */
#include "Platform/Storage/ApplicationData.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

namespace {

constexpr const char* packageFolder = "Orv.Velmora.Dravin2_0";

// A variable that is set but empty counts as not set, so callers need only test for null.
const char* nonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path homeFolder() {
    if (const char* home = nonEmptyVariable("HOME")) {
        return home;
    }
    // No HOME (a service account, a stripped environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null `found` means that the user has no entry, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        // pw_dir points into `buffer`; the path returned copies the text before the buffer goes.
        return found->pw_dir;
    }
    // The error_code form does not throw when the working directory has been deleted; the root is
    // used then.
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    return error ? std::filesystem::path("/") : current;
}

std::filesystem::path dataHome() {
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    if (const char* xdg = nonEmptyVariable("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return xdg;
    }
    return homeFolder() / ".local" / "share";
}

}  // namespace

ApplicationData& ApplicationData::Current() {
    static ApplicationData current;
    return current;
}

std::filesystem::path ApplicationData::LocalFolder() const {
    if (const char* overridden = nonEmptyVariable("DRAVIN_LOCAL_DIR")) {
        // The override is the whole path: neither the package folder nor "LocalState" is added to
        // it.
        return overridden;
    }
    return dataHome() / packageFolder / "LocalState";
}

std::shared_ptr<ApplicationDataContainer> ApplicationData::LocalSettings() const {
    // Never destroyed: settings may still be read while the process exits.
    static const auto* settings = new std::shared_ptr<ApplicationDataContainer>(
        std::make_shared<ApplicationDataContainer>(LocalFolder() / "LocalSettings.json"));
    return *settings;
}

}  // namespace Dravin::Platform::Storage
