#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/GamingInput/DeviceInformation.h"
#include "Platform/GamingInput/HidInterfaceFilter.h"

#include <atomic>
#include <memory>

namespace Dravin::Platform::GamingInput {

// Reports the HID interfaces its filter selects: once started, each present one as added,
// then every later arrival, change and removal, on the game-input event thread.
class DeviceWatcher final : public std::enable_shared_from_this<DeviceWatcher> {
public:
    using AddedEvent = Architecture::Event::TypedEvent<const std::shared_ptr<DeviceWatcher>&, const DeviceInformation&>;
    using UpdateEvent =
        Architecture::Event::TypedEvent<const std::shared_ptr<DeviceWatcher>&, const DeviceInformationUpdate&>;

    explicit DeviceWatcher(HidInterfaceFilter filter) : filter_(std::move(filter)) {}

    AddedEvent Added;
    UpdateEvent Removed;
    UpdateEvent Updated;

    // Throws std::logic_error when started before, and what the platform throws when it
    // cannot watch.
    void Start();

    bool Selects(const HidInterface& hid) const { return filter_.Selects(hid); }

private:
    HidInterfaceFilter filter_;
    std::atomic<bool> started_{false};
};

}  // namespace Dravin::Platform::GamingInput
