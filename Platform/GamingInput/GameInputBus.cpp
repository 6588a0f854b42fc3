/*
 * Keeps the present controllers and HID interfaces and tells listeners of changes. Each report
 * becomes a job on the backend's event thread, which updates a list under a lock and raises the
 * events after releasing it. Controllers go through connected_, which has its own lock;
 * interfaces_ and watchers_ share mutex_. Watchers are held weakly, so dropping the last outside
 * reference ends their reports.
 */
#include "Platform/GamingInput/GameInputBus.h"

#include "Platform/GamingInput/DeviceWatcher.h"

#include <algorithm>

namespace Dravin::Platform::GamingInput {

GameInputBus& GameInputBus::Instance() {
    // Never destroyed: backend threads that outlive main may still report to it.
    static auto* bus = new GameInputBus();
    return *bus;
}

void GameInputBus::SetBackend(std::shared_ptr<IGameInputBackend> backend) {
    // Replaced before the lists are emptied, so jobs of the former backend that have not begun no
    // longer run and cannot refill them.
    backend_.Set(std::move(backend));
    connected_.Clear();
    std::lock_guard lock(mutex_);
    interfaces_.clear();
    // A watcher hears only the backend it was started under.
    watchers_.clear();
}

void GameInputBus::ReportControllerArrival(std::shared_ptr<RawGameController> controller) {
    connected_.ReportArrival(std::move(controller));
}

void GameInputBus::ReportControllerRemoval(std::shared_ptr<RawGameController> controller) {
    connected_.ReportRemoval(std::move(controller));
}

std::vector<std::shared_ptr<RawGameController>> GameInputBus::Connected() const { return connected_.Get(); }

void GameInputBus::ReportInterfaceArrival(HidInterface hid) {
    backend_.Post([this, hid = std::move(hid)] {
        std::vector<std::shared_ptr<DeviceWatcher>> watchers;
        {
            std::lock_guard lock(mutex_);
            interfaces_.push_back(hid);
            // Copied under the lock and used after it: a handler that called SetBackend during a
            // raise would otherwise lock mutex_ twice on one thread.
            watchers = watchersLocked();
        }
        const DeviceInformation information{hid.Id, DeviceInformationKind::DeviceInterface, hid.Name};
        for (const auto& watcher : watchers) {
            if (watcher->Selects(hid)) watcher->Added.Raise(watcher, information);
        }
    });
}

void GameInputBus::ReportInterfaceUpdate(std::string previousId, HidInterface now) {
    backend_.Post([this, previousId = std::move(previousId), now = std::move(now)] {
        std::vector<std::shared_ptr<DeviceWatcher>> watchers;
        {
            std::lock_guard lock(mutex_);
            const auto found = std::find_if(interfaces_.begin(), interfaces_.end(),
                                            [&](const HidInterface& hid) { return hid.Id == previousId; });
            // An unknown id is dropped silently, so no watcher hears of a change to an interface
            // that is not in the list.
            if (found == interfaces_.end()) return;
            *found = now;
            watchers = watchersLocked();
        }
        const DeviceInformationUpdate update{now.Id, DeviceInformationKind::DeviceInterface};
        for (const auto& watcher : watchers) {
            // Judged by the new values alone: a watcher that selected the old product id but not
            // the new one hears nothing of this change.
            if (watcher->Selects(now)) watcher->Updated.Raise(watcher, update);
        }
    });
}

void GameInputBus::ReportInterfaceRemoval(std::string id) {
    backend_.Post([this, id = std::move(id)] {
        std::vector<std::shared_ptr<DeviceWatcher>> watchers;
        HidInterface removed;
        {
            std::lock_guard lock(mutex_);
            const auto found = std::find_if(interfaces_.begin(), interfaces_.end(),
                                            [&](const HidInterface& hid) { return hid.Id == id; });
            if (found == interfaces_.end()) return;
            // Copied before the erase, because the watchers' filters still need its vendor and
            // product ids.
            removed = *found;
            interfaces_.erase(found);
            watchers = watchersLocked();
        }
        const DeviceInformationUpdate update{removed.Id, DeviceInformationKind::DeviceInterface};
        for (const auto& watcher : watchers) {
            if (watcher->Selects(removed)) watcher->Removed.Raise(watcher, update);
        }
    });
}

void GameInputBus::StartWatcher(const std::shared_ptr<DeviceWatcher>& watcher) {
    // Asked first, so if the backend throws, the watcher is not registered and
    // DeviceWatcher::Start can reset its flag.
    if (const auto backend = backend_.Get()) backend->StartDeviceWatcher();
    // Enumerated on the event thread, so an arrival meanwhile falls on one side of it.
    backend_.Post([this, weak = std::weak_ptr(watcher)] {
        const auto alive = weak.lock();
        if (!alive) return;
        std::vector<HidInterface> present;
        {
            std::lock_guard lock(mutex_);
            // The snapshot and the registration share one lock and one job: an interface that
            // arrived earlier is in the snapshot, and a later one reaches the watcher through
            // ReportInterfaceArrival, so none is missed or told twice.
            present = interfaces_;
            watchers_.push_back(alive);
        }
        for (const auto& hid : present) {
            if (alive->Selects(hid))
                alive->Added.Raise(alive, {hid.Id, DeviceInformationKind::DeviceInterface, hid.Name});
        }
    });
}

// The caller must hold mutex_. Expired watchers are removed on the way, and the strong pointers
// returned keep the others alive while their events are raised.
std::vector<std::shared_ptr<DeviceWatcher>> GameInputBus::watchersLocked() {
    std::vector<std::shared_ptr<DeviceWatcher>> alive;
    std::erase_if(watchers_, [&](const std::weak_ptr<DeviceWatcher>& weak) {
        auto watcher = weak.lock();
        if (!watcher) return true;
        alive.push_back(std::move(watcher));
        return false;
    });
    return alive;
}

}  // namespace Dravin::Platform::GamingInput
