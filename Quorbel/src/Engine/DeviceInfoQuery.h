#pragma once

#include "Link/DeviceRecord.h"
#include "Package/FirmwareImageState.h"
#include "Protocol/Transactions.h"

#include <memory>

namespace Quorbel::Engine {

// The device-information question with the firmware key of a layout's package. Where no usable
// reply came, the triple layout answers -20 (QB_ERROR_INIT_DEVICE) instead of 12.
class DeviceInfoQuery {
public:
    DeviceInfoQuery(Protocol::Transactions& transactions, const Package::FirmwareImageState& package)
        : transactions_(transactions), package_(package) {}

    int run(const Link::DeviceRecord& record, std::unique_ptr<Protocol::BlockLayout::Block>& reply) const {
        int result = transactions_.queryDeviceInfo(record, package_.firmwareKey, reply);
        if (result == Protocol::Transactions::NoAcceptableReply && package_.layout == Package::PackageLayout::Triple) {
            return QB_ERROR_INIT_DEVICE;
        }
        return result;
    }

private:
    Protocol::Transactions& transactions_;
    const Package::FirmwareImageState& package_;
};

}  // namespace Quorbel::Engine
