#pragma once

#include "Platform/Storage/ApplicationDataContainer.h"

#include <filesystem>
#include <memory>

namespace Dravin::Platform::Storage {

// The application's own data folders.
class ApplicationData {
public:
    static ApplicationData& Current();

    // The per-user local data folder: $DRAVIN_LOCAL_DIR when set, else
    // $XDG_DATA_HOME/Orv.Velmora.Dravin2_0/LocalState, by default under ~/.local/share.
    // Read from the environment on each call; the folder may not exist yet.
    std::filesystem::path LocalFolder() const;

    // The local settings, kept in "LocalSettings.json" of the local folder as it is at the
    // first call; the same container for the life of the process.
    std::shared_ptr<ApplicationDataContainer> LocalSettings() const;
};

}  // namespace Dravin::Platform::Storage
