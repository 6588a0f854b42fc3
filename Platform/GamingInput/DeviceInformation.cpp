/*
 * Parses the filter before it builds the watcher, so an unreadable filter throws here and no
 * watcher is made.
 */
#include "Platform/GamingInput/DeviceInformation.h"

#include "Platform/GamingInput/DeviceWatcher.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<DeviceWatcher> DeviceInformation::CreateWatcher(const std::string& aqsFilter) {
    return std::make_shared<DeviceWatcher>(HidInterfaceFilter::Parse(aqsFilter));
}

}  // namespace Dravin::Platform::GamingInput
