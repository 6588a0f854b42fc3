/*
 * Joins the current backend to the list of connected controllers: reports go into the list, while
 * jobs go to the backend or, with none installed, run inside the call.
 */
#include "Platform/Accessory/D4XDeviceBus.h"

namespace Dravin::Platform::Accessory {

D4XDeviceBus& D4XDeviceBus::Instance() {
    // Never destroyed: backend threads that outlive main may still report to it.
    static auto* bus = new D4XDeviceBus();
    return *bus;
}

void D4XDeviceBus::SetBackend(std::shared_ptr<IAccessoryBackend> backend) {
    backend_.Set(std::move(backend));
    connected_.Clear();
}

void D4XDeviceBus::ReportArrival(std::shared_ptr<D4XDevice> device) { connected_.ReportArrival(std::move(device)); }

void D4XDeviceBus::ReportRemoval(std::shared_ptr<D4XDevice> device) { connected_.ReportRemoval(std::move(device)); }

std::vector<std::shared_ptr<D4XDevice>> D4XDeviceBus::Connected() const { return connected_.Get(); }

void D4XDeviceBus::Post(std::function<void()> job) {
    // Fetched once, so the null test and the call use the same backend even if SetBackend runs in
    // between.
    if (const auto backend = backend_.Get()) {
        backend->Post(std::move(job));
    } else {
        job();
    }
}

void D4XDeviceBus::ReportArrivalHandlerAttached() {
    if (const auto backend = backend_.Get()) backend->ArrivalHandlerAttached();
}

}  // namespace Dravin::Platform::Accessory
