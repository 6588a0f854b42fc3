/*
 * Keeps the table of open device records and carries out the requests made on their handles. A
 * record enters the table only once its link is open and connected, and each later request looks
 * its handle up there before it talks to the controller. The mutex guards the table alone, so link
 * traffic runs outside it.
 */
#include "Engine/DeviceOperations.h"

#include "Engine/DeviceInfoQuery.h"

namespace Quorbel::Engine {

QB_DEVICE_HANDLE DeviceOperations::open(const char* deviceName) {
    auto record = std::make_unique<Link::DeviceRecord>();
    if (link_.openGipLink(deviceName, *record) != 0) {
        return 0;
    }
    if (transactions_.connectDevice(*record) != 0) {
        link_.closeLink(*record);
        return 0;
    }
    // The record's heap address serves as the handle, so it is never 0 and is unique among open
    // records; moving the pointer into the map does not change it.
    auto handle = reinterpret_cast<QB_DEVICE_HANDLE>(record.get());
    std::lock_guard lock(mutex_);
    records_.emplace(handle, std::move(record));
    return handle;
}

int DeviceOperations::close(QB_DEVICE_HANDLE handle) {
    std::unique_ptr<Link::DeviceRecord> record;
    {
        std::lock_guard lock(mutex_);
        auto found = records_.find(handle);
        if (found == records_.end()) {
            return QB_ERROR_INVALID_PARAMS;
        }
        // Taken out under the lock, so that of two concurrent closes of one handle just one gets
        // the record and the other answers -8.
        record = std::move(found->second);
        records_.erase(found);
    }
    link_.closeLink(*record);
    return QB_ERROR_SUCCESS;
}

int DeviceOperations::reset(QB_DEVICE_HANDLE handle) {
    Link::DeviceRecord* record = find(handle);
    return record != nullptr ? transactions_.sendReset(*record) : QB_ERROR_INVALID_PARAMS;
}

int DeviceOperations::getDevicePidVid(QB_DEVICE_HANDLE handle, const Package::FirmwareImageState& package,
                                      std::span<char> pid, std::span<char> vid) {
    Link::DeviceRecord* record = find(handle);
    if (record == nullptr) {
        return QB_ERROR_INVALID_PARAMS;
    }
    std::unique_ptr<Protocol::BlockLayout::Block> reply;
    if (int result = DeviceInfoQuery(transactions_, package).run(*record, reply); result != 0) {
        return result;
    }
    std::uint32_t status = 0;
    return blocks_.parseDeviceInfoReply(*reply, status, pid, vid);
}

// The lock ends with the lookup. The pointer stays valid until close() takes the same handle, so a
// handle must not be closed while another call uses it.
Link::DeviceRecord* DeviceOperations::find(QB_DEVICE_HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto found = records_.find(handle);
    return found == records_.end() ? nullptr : found->second.get();
}

}  // namespace Quorbel::Engine
