#pragma once

namespace Dravin::Services {

// Holds no configuration yet; nothing uses it.
class DeviceConfigService {
public:
    DeviceConfigService() = default;
};

}  // namespace Dravin::Services
