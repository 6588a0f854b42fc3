#pragma once

#include "Core/Architecture/Event/TypedEvent.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Dravin::Platform::Accessory {

class D4XDevice;
class D4XDeviceBus;

// The arrival event with its replay: a new handler first hears of the controllers already
// connected, then of later ones, each once. The replay runs on the component's event
// thread like the arrivals, so an arrival during the attachment falls on one side of it.
class D4XDeviceAddedEvent {
public:
    using Handler = std::function<void(const std::shared_ptr<D4XDevice>&)>;

    explicit D4XDeviceAddedEvent(D4XDeviceBus& bus) : bus_(bus) {}

    Architecture::Event::EventToken Add(Handler handler);
    void Remove(Architecture::Event::EventToken token);

    // On the component's event thread only.
    void Raise(const std::shared_ptr<D4XDevice>& device) const { handlers_.Raise(device); }

private:
    // Closed until the handler's replay has run; a removed handler never opens.
    struct Gate;

    D4XDeviceBus& bus_;
    Architecture::Event::TypedEvent<const std::shared_ptr<D4XDevice>&> handlers_;
    std::mutex mutex_;
    std::vector<std::pair<Architecture::Event::EventToken, std::shared_ptr<Gate>>> gates_;
};

}  // namespace Dravin::Platform::Accessory
