#pragma once

#include "Core/Devices/ModelProxy.h"
#include "Core/Devices/ProfileSlotKind.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Core/Profile/Templates/Spruce/ProfileNumber.h"
#include "Core/Profile/Templates/Spruce/ProfilePacketInfo.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Devices {

// A controller of the first profile family: it keeps five game profiles and a light
// profile in slots, reads them all at start, announces its own changes to them (0x0F) and
// has them re-read, and takes saves as the changed byte range. A model of the family
// gives its profile template and report parser; the rest is shared.
//
// Every message from the controller is handled as it comes; a handler that waits for the
// page lets the next one start, and acknowledges its message to the command queue only
// once its page notices are done. The lists, counters and flags are guarded by the
// proxy's lock, never held across a wait.
class ProfileProxy : public ModelProxy {
public:
    using ProfileNumber = Profile::Templates::Spruce::ProfileNumber;
    using ImageList = std::vector<std::shared_ptr<Profile::Templates::IDeviceProfile>>;

    // A model's profile template, as the proxy uses it.
    struct Template {
        std::unique_ptr<const Profile::Templates::Spruce::Commander> Commander;
        // Slots 1 to 5.
        std::unique_ptr<const ProfileSlotKind> Basic;
        // Slot 32.
        std::unique_ptr<const ProfileSlotKind> Light;
        // Where the light image lies in the controller's slot 32; it is cached from 0.
        std::int32_t LightOffset = 0;
    };

    // `startupHeartbeat`: the model takes a 1-byte 0xF2 at once among its start-up reads.
    // `oldFirmwareParser`: the 32-byte parser of the models that have one.
    ProfileProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                 const Models::ModeConfig& mode, const ProxyPorts& ports, std::string logName,
                 std::unique_ptr<InputReportParser> stateParser, Template profileTemplate, bool startupHeartbeat,
                 std::unique_ptr<InputReportParser> oldFirmwareParser = nullptr);

    // Listens to the controller first, then queues the start-up reads.
    void Initialization() override;
    // Versions, the start-up profiles, then the current profile.
    void LoadAllProfiles() override;
    void SwitchProfile(Object payload) override;
    void SaveProfile(Object payload) override;
    void Vibrate(Object payload) override;
    void Identify() override;
    void Calibrate(Object payload) override;
    void BackToLastProfile() override;
    // The mode's package: the page hears of the start, the update runs without anyone
    // waiting for it, and the page hears of its end.
    void RequestToUpdate() override;
    // The same with a package the user picks (".ufw"); a cancelled pick sends nothing.
    void RequestSelectFileToUpdate() override;

    void LoadProfile(ProfileNumber profile);
    void LoadFirmwareVersions();
    void ReadCurrentProfile();

    // The characters of `bytes` without their leading '0's, joined by '.' ("0105" gives
    // "1.0.5"); bytes that are no UTF-8 count as one U+FFFD character each.
    static std::string FormatVersion(std::span<const std::uint8_t> bytes);

    // The byte images kept of the slots read, a copy.
    ImageList DeviceProfiles() const;
    // The last profile selected by the page or found at start, the shift profile aside.
    std::int32_t LastProfileNumber() const;

protected:
    // The page's payloads of a load ({deviceId, profiles, state}) and of "updateDeviceProperties"
    // ({deviceId, config: {dfuPackageInfo}, state}), the latter with the mode's package and the
    // state as they are now.
    static nlohmann::ordered_json LoadedPayload(const std::string& deviceId, const ProfileList& profiles,
                                                const DeviceState& state);
    nlohmann::ordered_json PropertiesPayload() const;

    using Packet = Profile::Templates::Spruce::ProfilePacketInfo;

    void OnDeviceMessage(const std::vector<std::uint8_t>& data) override;
    // The profile reads between the versions and the current profile: 1 to 4, shift, light.
    virtual void LoadStartupProfiles();
    // The Debug line of a current-profile answer: the index held before it and the new one.
    virtual std::string CurrentProfileLine(std::int32_t heldIndex, std::int32_t currentIndex) const;
    // A save's changed range, just before its write packets are queued.
    virtual void OnSaveWrite(const Profile::CompareInfo&) {}
    // What the end of an update from the mode's package tells the page as "needToCalibrate",
    // taken before the update starts; nothing for the models that never tell.
    virtual std::optional<bool> NeedToCalibrateAfterUpdate() const { return std::nullopt; }

    // The handlers of the answers the models tell apart. Every answer they handle
    // acknowledges the head of the queue once handled, a chunk the cache refuses included:
    // asked again, the controller would send the same. A change notice never does.
    virtual void DealReadProfileAck(const Packet& packet);
    virtual Task DealReadCurrentProfileAck(Packet packet);
    virtual void DealProfileChangeNotification(const Packet& packet);
    virtual Task DealProfileChangeReadProfileAck(Packet packet);
    // Whether a change the controller announces in `slot` is read back at the controller's
    // own offsets and dropped: a slot the model keeps on the controller but does not read.
    virtual bool DropsChangesOf(ProfileNumber) const { return false; }

    const Profile::Templates::Spruce::Commander& Commander() const { return *template_.Commander; }

private:
    // Handles one message, then hands it to the queue as an answer when it counts as one.
    // It holds the proxy until then; the member coroutines below run inside it.
    static Task handleMessage(std::shared_ptr<ProfileProxy> self, std::vector<std::uint8_t> data);
    // Whether the handled message answers the head of the queue.
    Architecture::Async::Task<bool> dealMessage(const std::vector<std::uint8_t>& data);
    Task dealReadFirmwareVersionAck(std::vector<std::uint8_t> data);

    static Task switchTo(std::shared_ptr<ProfileProxy> self, std::string profileIndex);
    // The mode's package, or null with a Warning naming model, mode and `request`: nothing
    // is sent and the page hears nothing.
    std::shared_ptr<const Models::FirmwareInfo> updatePackage(std::string_view request) const;
    static Task announceUpdate(std::shared_ptr<ProfileProxy> self, IFirmwareUpdater::Reservation reservation,
                               std::shared_ptr<const Models::FirmwareInfo> package,
                               std::optional<bool> needToCalibrate);
    static Task pickAndUpdate(std::shared_ptr<ProfileProxy> self, std::shared_ptr<const Models::FirmwareInfo> package);
    // Runs the update, logs its result and time, and tells the page of its end; the proxy
    // is held, though a successful update disposes it meanwhile.
    static Task runUpdate(std::shared_ptr<ProfileProxy> self, Architecture::Async::Task<bool> update,
                          std::chrono::steady_clock::time_point started, std::optional<bool> needToCalibrate);
    static Task backToLast(std::shared_ptr<ProfileProxy> self);
    // Failures of work nobody waits for end in the log.
    static Task logged(Task work);

    // The kind of a slot the model has (1 to 5, 32), else null.
    const ProfileSlotKind* kindOf(ProfileNumber slot) const;
    // Where the slot's cached image starts in the controller's slot.
    std::int32_t controllerOffsetOf(ProfileNumber slot) const;
    // The slot's entries put in place of those of the same slot, or appended.
    void keep(ProfileNumber slot, const SlotEntries& entries);
    void queue(const std::vector<std::vector<std::uint8_t>>& packets);
    void sendNow(std::uint8_t messageType, std::span<const std::uint8_t> bytes);

    const Template template_;
    const bool startupHeartbeat_;
    Profile::ProfileCacheService profileCache_;

    // Guarded by the proxy's lock.
    ImageList deviceProfiles_;
    std::int32_t lastProfileNumber_ = 1;
    // The end of the range each slot's last change notice announced.
    std::map<std::int32_t, std::int32_t> lastIndexOfProfileRefresh_;
    bool isRefreshProfileIndex_ = false;
};

}  // namespace Dravin::Devices
